// Windows Help: opens the kit's help viewer on the bundled pages (share/help/).
// Included through platform/windows.h.
#pragma once

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_KEY = 0x0101;

// The file name selects the help set ("KV_WSNMP.HLP" is the kit's, in any case and with or
// without a directory; another gives FALSE). HELP_CONTENTS opens its contents page,
// HELP_HELPONHELP the page on using help, HELP_KEY the page named by the text that data points
// to ("get" or "GET" is get.html, "walk#walking" its section named so; a name of other
// characters is not a page), HELP_CONTEXT
// the page context<n>.html; a page that is missing shows as "Topic not found". HELP_QUIT
// closes the viewer. data is as wide as a pointer, as the far pointer it carried was.
BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, std::uintptr_t data);
