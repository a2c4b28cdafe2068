// What the trap receiver says when the helper cannot open the trap port, or has it on another
// port than the database names now: a box owned by the main window with the reason and the
// remedy, and one line on standard error, since a receiver that waits silently looks as if no
// trap were sent.
#pragma once

#include "common/winsnmp.h"

#include <string>

// The box's text for the port and the WinSock error of the failure (10048: in use, 10013: it
// needs privilege), naming the local database at databasePath.
std::string TrapPortFailureText(smiUINT32 port, smiUINT32 error, const std::string &databasePath);
// The standard-error line, without the program's name.
std::string TrapPortFailureLine(smiUINT32 port, smiUINT32 error);

// The box's text and the standard-error line when the helper has the trap port `port` and the
// database now asks for `configured`.
std::string TrapPortMovedText(smiUINT32 port, smiUINT32 configured, const std::string &databasePath);
std::string TrapPortMovedLine(smiUINT32 port, smiUINT32 configured);

// The session's trap port notice: when the port is another than the one asked for, or not
// open, the line and the box.
void ShowTrapPortNotice();
