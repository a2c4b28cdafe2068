// What the trap receiver says when the helper cannot open the trap port: a box owned by the
// main window with the reason and the remedy, and one line on standard error, since a receiver
// that waits silently looks as if no trap were sent.
#pragma once

#include "common/winsnmp.h"

#include <string>

// The box's text for the port and the WinSock error of the failure (10048: in use, 10013: it
// needs privilege), naming the local database at databasePath.
std::string TrapPortFailureText(smiUINT32 port, smiUINT32 error, const std::string &databasePath);
// The standard-error line, without the program's name.
std::string TrapPortFailureLine(smiUINT32 port, smiUINT32 error);

// The session's trap port notice: when the port is not open, the line and the box.
void ShowTrapPortNotice();
