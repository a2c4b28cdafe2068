// The kit's About box: the maker's lines under the caller's title, closed by OK, Enter,
// Escape or the system menu's Close.
#include "util/kv_util.h"
#include "util/util_module.h"

int KVABOUT(HWND owner, LPCSTR title)
{
    return DialogBoxParam(kv::util::moduleInstance(), kv::util::kAboutBoxName, owner, ABOUT,
                          reinterpret_cast<LPARAM>(title));
}

BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const LPCSTR title = reinterpret_cast<LPCSTR>(lParam);
        SetWindowText(dialog, title ? title : "");
        return TRUE;
    }
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
