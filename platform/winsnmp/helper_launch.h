// Starting the transport helper for a program that finds no hub.
#pragma once

#include <string>

namespace kv::winsnmp {

// kv_wsock beside this process's executable, else the first one on PATH; empty when none.
std::string findHelperExecutable();

// Starts the helper detached from this process (its own session, reparented to init), with
// the Windows directory as its current directory, standard input and output on /dev/null, this
// program's standard error (where the helper says what it cannot write to its log), and this
// process's environment less KV_AUTOMATION (the helper is never driven by a test channel) and
// with kStartedByProgramVariable.
// Gives the read end of a pipe whose other end only the helper holds: it reads as ended once
// the helper is gone (or could not be run). -1 when it cannot be started.
int launchHelper(const std::string &executable);

// Whether the helper behind such a descriptor still runs (nothing to read, no end seen).
bool helperRuns(int lifeline);

} // namespace kv::winsnmp
