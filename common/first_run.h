// A first start without a local database: the operator is offered a database made from the
// kit's sample, in a box, since a program started from the desktop's menu has no terminal to
// read the start-up notice on.
#pragma once

#include "platform/windows.h"

// When the local database does not exist, asks (Yes/No, owned by the main window) whether to
// create it from the sample, and does so on Yes; a sample that is missing, or a copy that
// fails, is said in a box instead. Nothing is shown when the database exists.
void OfferSampleDatabase(HWND mainWindow, LPCSTR caption);
