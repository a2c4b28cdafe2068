// The Win16 platform as the kit's programs see it: base types, and the USER, KERNEL, GDI,
// common-dialog, 3-D controls and help declarations. Every declaration is written from the
// published meanings of the Windows 3.1 interfaces; the implementation runs on Qt 6.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- base types --------------------------------------------------------------------------
// Handles are 16-bit values, 0 meaning none. Message parameters are widened to the host's
// pointer size so that a pointer can travel in lParam as it did in a far pointer.
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using INT = int;
using LONG = std::int32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char *;
using LPCSTR = const char *;
using LPVOID = void *;

using HANDLE = std::uint16_t;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMENU = HANDLE;
using HDC = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HBRUSH = HANDLE;
using HFONT = HANDLE;
using HGDIOBJ = HANDLE;
using ATOM = WORD;
using COLORREF = DWORD;
using HFILE = int;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr HFILE HFILE_ERROR = -1;

#define LOWORD(l) (static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) \
    (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(lo))) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))

// A resource named by number, as MAKEINTRESOURCE gives it: the number in the low word of a
// pointer whose high part is zero. Resource look-ups accept names and such numbers alike.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

struct POINT {
    int x;
    int y;
};

struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

#include "user/user.h"
#include "user/graph_control.h"
#include "kernel/kernel.h"
#include "commdlg/commdlg.h"
#include "ctl3d/ctl3d.h"
#include "winhelp/winhelp.h"
