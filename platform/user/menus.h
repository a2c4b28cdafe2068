// Internal to the windowing layer: menus, their Qt menu bars and the menu commands.
#pragma once

#include "platform/user/inspection.h"
#include "platform/windows.h"

class QMenuBar;
class QWidget;

namespace kv::user {

QMenuBar *buildMenuBar(HWND hwnd, HMENU menu, QWidget *parent);
void attachMenuBar(HWND hwnd, HMENU menu);
void destroyMenu(HMENU menu);
// WM_INITMENU to the window, then its command items as they stand.
std::vector<kv::inspect::MenuEntry> openMenuBar(HWND hwnd);
bool chooseMenuCommand(HWND hwnd, UINT id);

} // namespace kv::user
