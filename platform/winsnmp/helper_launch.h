// Starting the transport helper for a program that finds no hub.
#pragma once

#include <string>

namespace kv::winsnmp {

// kv_wsock beside this process's executable, else the first one on PATH; empty when none.
std::string findHelperExecutable();

// Starts the helper detached from this process (its own session, reparented to init), with
// the Windows directory as its current directory, standard streams on /dev/null, and this
// process's environment less KV_AUTOMATION (the helper is never driven by a test channel).
bool launchHelper(const std::string &executable);

} // namespace kv::winsnmp
