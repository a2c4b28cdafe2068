// Opening Qt's platform (the display) for a program: where none can be opened, Qt would abort
// with a message about reinstalling; the kit says in one line what is missing instead.
#pragma once

#include <QApplication>

#include <memory>

namespace kv::user {

// The program's QApplication. When no Qt platform can be opened, a program that shows nothing
// (showsNothing: the helper) runs offscreen instead; any other says on standard error that no
// display could be opened and how to run it offscreen, and ends with status 1. What Qt says
// while the platform opens is passed on once it has opened.
std::unique_ptr<QApplication> openApplication(int &argc, char **argv, const char *programName, bool showsNothing);

} // namespace kv::user
