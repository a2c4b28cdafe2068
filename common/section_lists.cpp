// Filling dialog lists from a section of the local database, and the box that says when a
// section holds more names than a list can.
#include "common/section_lists.h"

#include "common/winsnmp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct ListMessages {
    UINT add;
    LRESULT full;
    DWORD sortStyle;
};

bool listMessages(HWND control, ListMessages &messages)
{
    char className[16] = {};
    GetClassName(control, className, sizeof className);
    if (std::strcmp(className, "ComboBox") == 0)
        messages = {.add = CB_ADDSTRING, .full = CB_ERRSPACE, .sortStyle = CBS_SORT};
    else if (std::strcmp(className, "ListBox") == 0)
        messages = {.add = LB_ADDSTRING, .full = LB_ERRSPACE, .sortStyle = LBS_SORT};
    else
        return false;
    return true;
}

// Adds the names until the control is full; how many it took.
DWORD addNames(HWND control, std::vector<const char *> names)
{
    ListMessages messages{};
    if (!control || !listMessages(control, messages))
        return 0;
    // A full list keeps the first names of the file, as adding them one by one until the
    // control refuses would.
    if (names.size() > kListControlCapacity)
        names.resize(kListControlCapacity);
    // A sorted control places each name by its own rule (case ignored, a name after its
    // equals). Handing the names over already in that order puts each at the end of the list,
    // so a long section fills without moving the list for every name; the sort is stable and
    // compares as the control does, so the list comes out the same.
    if (static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & messages.sortStyle)
        std::stable_sort(names.begin(), names.end(),
                         [](const char *a, const char *b) { return strcasecmp(a, b) < 0; });
    DWORD added = 0;
    for (const char *name : names) {
        if (SendMessage(control, messages.add, 0, reinterpret_cast<LPARAM>(name)) == messages.full)
            break;
        ++added;
    }
    return added;
}

void sayLeftOut(HWND dialog, LPCSTR section, DWORD total, DWORD listed, LPCSTR programName)
{
    const std::string text = "The section \"" + std::string(section) + "\" has " + std::to_string(total) +
                             " entries; a list holds at most " + std::to_string(kListControlCapacity) +
                             ".\n" + std::to_string(total - listed) + " entries were left out.";
    MessageBox(dialog, text.c_str(), programName, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

DWORD FillListsFromSection(HWND dialog, LPCSTR section, std::span<const int> controls, LPCSTR programName)
{
    SectionList list{};
    KVWSNMPGETSECTION(section, &list);
    const DWORD total = list.count;
    if (total == 0 || controls.empty())
        return 0;
    DWORD firstCount = 0;
    std::vector<const char *> names(list.names, list.names + total);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DWORD added = addNames(GetDlgItem(dialog, controls[i]), names);
        if (i == 0)
            firstCount = added;
    }
    if (firstCount < total)
        sayLeftOut(dialog, section, total, firstCount, programName);
    return firstCount;
}

DWORD FillListFromSection(HWND dialog, LPCSTR section, int control, LPCSTR programName)
{
    return FillListsFromSection(dialog, section, std::span<const int>(&control, 1), programName);
}
