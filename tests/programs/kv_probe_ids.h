// Menu command and control ids of the kv_probe test program, shared by the program and the
// tests that drive it.
#pragma once

namespace kv_probe {

enum : int {
    IDM_DIALOG = 101,
    IDM_MESSAGE = 102,
    IDM_SAVE = 103,
    IDM_EXIT = 109,
    IDM_FLAG = 201,
    IDM_GRAYED = 202,
    IDM_HELP_CONTENTS = 301,
    IDM_HELP_KEY = 302,
    IDM_HELP_MISSING = 303,
    IDM_HELP_QUIT = 304,
};

enum : int {
    IDC_COMBO = 401,
    IDC_EDIT = 402,
    IDC_LOG = 403,
    IDC_LIST = 404,
    IDC_ECHO = 405,
    IDC_BEEP = 406,
    IDC_ASK = 407,
    IDC_DISABLED = 408,
};

} // namespace kv_probe
