// Windows Help: opens the kit's help viewer on the bundled pages (share/help/).
// Included through platform/windows.h.
#pragma once

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_KEY = 0x0101;

// The file name selects the help set ("KV_WSNMP.HLP" is the kit's); HELP_CONTENTS opens its
// contents page, HELP_KEY the page named by the text in data.
BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, DWORD data);
