// The variable rows of a request tool's dialog as a request takes them: the rows that have a
// list entry chosen, gathered to the front of the request in row order, each remembering its
// dialog row, so that a row left empty between chosen ones is simply not asked for and every
// value shows beside its own variable.
#pragma once

#include "common/request_handles.h"
#include "platform/windows.h"

// The text a row's combo box gives its variable name (255 characters and the terminator).
constexpr int kRowNameSize = 256;

struct ChosenRows {
    // Slot i: the variable name of the i-th chosen row; empty past count.
    char name[kRequestRowCount][kRowNameSize] = {};
    // Slot i: the dialog row (0 to 4) whose value field shows slot i's value. Slots past the
    // chosen ones (bindings an agent adds beyond the request) map to the rows left free, top
    // down.
    int row[kRequestRowCount] = {0, 1, 2, 3, 4};
    DWORD count = 0;
};

// Reads each row's list selection into rowIndex (-1: none) and gathers the chosen rows into
// rows. A row counts only when its combo box has a selected list entry; text typed into its
// edit field does not.
void TakeChosenRows(HWND dialog, const int (&rowCombo)[kRequestRowCount], LONG (&rowIndex)[kRequestRowCount],
                    ChosenRows &rows);
