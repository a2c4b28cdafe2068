// Gathering the chosen variable rows of a request dialog.
#include "common/chosen_rows.h"

void TakeChosenRows(HWND dialog, const int (&rowCombo)[kRequestRowCount], LONG (&rowIndex)[kRequestRowCount],
                    ChosenRows &rows)
{
    rows.count = 0;
    bool rowTaken[kRequestRowCount] = {};
    for (int row = 0; row < kRequestRowCount; ++row) {
        const LONG selection = static_cast<LONG>(SendDlgItemMessage(dialog, rowCombo[row], CB_GETCURSEL, 0, 0));
        rowIndex[row] = selection;
        if (selection == -1)
            continue;
        // Slots fill in row order as the loop goes, so the count before the increment is the slot
        // of this row.
        const DWORD slot = rows.count++;
        GetDlgItemText(dialog, rowCombo[row], rows.name[slot], kRowNameSize);
        rows.row[slot] = row;
        rowTaken[row] = true;
    }
    // Rows without a choice take the remaining slots: with rows 1 and 3 chosen, slots 0 to 4 map
    // to rows 1, 3, 0, 2, 4.
    DWORD slot = rows.count;
    for (int row = 0; row < kRequestRowCount; ++row) {
        if (rowTaken[row])
            continue;
        rows.name[slot][0] = '\0';
        rows.row[slot++] = row;
    }
}
