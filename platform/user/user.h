// USER and GDI: windows, classes, the message queue, dialogs, controls, menus, message boxes,
// timers, focus and painting. Included through platform/windows.h.
#pragma once

#include <span>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

// ---- window messages ---------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
// The help key. Wherever the focus is, F1 comes to the top-level window that holds it (a main
// window, a dialog, a message box) as WM_KEYDOWN with VK_F1; DefWindowProc hands it on to the
// window's owner, so that a dialog that has no help of its own shows its program's.
constexpr WPARAM VK_F1 = 0x70;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
// Control messages start here, and each control kind numbers its own from this base, so a number
// means nothing without the class of the receiving window: 0x0401 is EM_SETSEL, BM_SETCHECK,
// CB_LIMITTEXT and LB_ADDSTRING alike.
constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam
constexpr WPARAM SC_CLOSE = 0xF060;

// WM_CTLCOLOR: wParam is the control's HDC, lParam MAKELONG(control, kind)
constexpr UINT CTLCOLOR_MSGBOX = 0;
// The kind travels in the high word: a static control with handle 0x0012 gives an lParam of
// 0x00060012.
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// ---- window styles -----------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER and WS_DLGFRAME together. Test with (style & WS_CAPTION) == WS_CAPTION,
// since a plain & is also nonzero for a window that has just a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// The same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same bit as WS_TABSTOP. Which meaning holds
// depends on the window: a control in a dialog or a framed top-level window.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. WS_OVERLAPPED is zero and adds no bit, so an overlapped window is
// recognised by the absence of WS_POPUP and WS_CHILD.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Holds WS_BORDER but not WS_DLGFRAME, so a popup that needs a title bar must add WS_CAPTION.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// This is +32768 in a wider int, while 16-bit code would carry -32768; isDefaultCoordinate
// compares the low 16 bits, so both match. In defaultPlacement x decides for x and y together, and
// width for width and height together. On an available screen of 1024 by 768 at the origin, with
// the cascade at step 0, the window goes to 24, 24 and measures 768 by 576.
constexpr int CW_USEDEFAULT = static_cast<int>(0x8000);

// dialog styles
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;

// static styles
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
// The values up to SS_LEFTNOWORDWRAP are numbers, not flags: 3 contains the bits of SS_CENTER and
// SS_RIGHT. Mask off SS_NOPREFIX and the window style bits, then compare the whole value.
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_NOPREFIX = 0x80;

// edit styles
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

// button styles
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
// Button kinds are numbers too. This one has the bit of BS_DEFPUSHBUTTON set, so a kind must be
// compared as a whole, with BS_LEFTTEXT, a true flag, masked off first.
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_LEFTTEXT = 0x20;

// combo box styles
constexpr DWORD CBS_SIMPLE = 0x0001;
// The height given for a combo box covers its open list. place() subtracts the closed height and
// divides the rest by the line height: 100 given, 24 closed and 18 a line leave 76 / 18 = 4
// visible items, and the control itself becomes 24 high. At least one item is kept however small
// the height.
constexpr DWORD CBS_DROPDOWN = 0x0002;
// Equal to CBS_SIMPLE | CBS_DROPDOWN, so testing for CBS_DROPDOWN by its bit also catches this
// kind; compare the two low bits as a number.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

// list box styles
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
// Mixes list box bits with general window bits and comes to 0x00A00003.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// ---- control messages (Windows 3.1 numbering) --------------------------------------------
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT EM_GETRECT = WM_USER + 2;
constexpr UINT EM_SCROLL = WM_USER + 5;
constexpr UINT EM_LINESCROLL = WM_USER + 6;
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
constexpr UINT EM_LINEINDEX = WM_USER + 11;
constexpr UINT EM_LINELENGTH = WM_USER + 17;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_GETLINE = WM_USER + 20;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EM_SETREADONLY = WM_USER + 31;

constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;

constexpr UINT CB_GETEDITSEL = WM_USER + 0;
constexpr UINT CB_LIMITTEXT = WM_USER + 1;
constexpr UINT CB_SETEDITSEL = WM_USER + 2;
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
constexpr UINT CB_GETITEMDATA = WM_USER + 16;
constexpr UINT CB_SETITEMDATA = WM_USER + 17;
constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
constexpr LRESULT CB_OKAY = 0;
// Errors are negative and positions count from 0, so keep the result signed and test it against
// CB_ERR. A test for nonzero would take the first entry, position 0, for a failure.
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr UINT LB_GETITEMDATA = WM_USER + 26;
constexpr UINT LB_SETITEMDATA = WM_USER + 27;
constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
// Most entries a combo box or list box holds (its positions are 16-bit, 0xFFFF meaning none);
// adding one more is refused with CB_ERRSPACE or LB_ERRSPACE.
constexpr int kListControlCapacity = 65535;

// notification codes, in HIWORD(lParam) of WM_COMMAND (LOWORD(lParam) is the control)
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
// With control 0x0012 the lParam of WM_COMMAND is 0x03000012. The edit codes lie apart from the
// small button, combo box and list box codes, which overlap one another.
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;
// As a WORD this is 0xFFFF, the form HIWORD(lParam) yields. Comparing that word with a plain -1
// fails, because it is promoted to the positive int 65535.
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
// 0xFFFE here against 0xFFFF for a combo box, although the message results CB_ERRSPACE and
// LB_ERRSPACE are both -2.
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
// One higher than CBN_SETFOCUS, and equal to CBN_KILLFOCUS: the handler must know which control
// kind sent the code before it reads it.
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// button check states
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// dialog ids
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- message boxes -----------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
// The button sets are numbers in the low four bits, not flags: 3 is also MB_OKCANCEL |
// MB_ABORTRETRYIGNORE. Icon, default button and modality each have a field of their own above, so
// MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 makes 0x0124.
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
// Has the bits of both MB_ICONHAND and MB_ICONQUESTION, so the icon must be masked out with 0x00F0
// and compared as a number.
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

// ---- ShowWindow --------------------------------------------------------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
// Same value as SW_SHOWNORMAL; a switch can have a case for just one of the two names.
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// ---- SetWindowPos ------------------------------------------------------------------------
constexpr HWND HWND_TOP = 0;
// Handles are plain integers here, so these special values share their range with real windows. A
// window whose handle equalled one of them could not be named as insertAfter.
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = 0xFFFF;   // (HWND)-1
constexpr HWND HWND_NOTOPMOST = 0xFFFE; // (HWND)-2
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
// The SWP_NO flags take work away: with flags of 0, position, size and stacking order are all
// applied. To change the size alone, pass SWP_NOMOVE | SWP_NOZORDER, which is 0x0006.
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// ---- menus -------------------------------------------------------------------------------
constexpr UINT MF_BYCOMMAND = 0x0000;
// MF_BYCOMMAND is zero, so the way an item is addressed can be told just by whether this bit is
// set.
constexpr UINT MF_BYPOSITION = 0x0400;
// The zero constants name the absence of bits and cannot be tested with &. An item is enabled when
// (state & (MF_GRAYED | MF_DISABLED)) == 0.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// ---- GetWindow / GetWindowLong -----------------------------------------------------------
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// Negative indexes name built-in fields of a window, as in the Windows API, where indexes from 0
// up address the extra bytes reserved through cbWndExtra.
constexpr int GWL_STYLE = -16;
constexpr int GWW_ID = -12;

// ---- stock objects, system colours, cursors, icons ---------------------------------------
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int SYSTEM_FONT = 13;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int ANSI_FIXED_FONT = 11;

constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Carries the same number as IDI_APPLICATION; the function it is passed to, LoadCursor or
// LoadIcon, decides which resource is meant. The value is a number in the shape of a string
// pointer and must not be read as text.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

// ---- structures --------------------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// RegisterClass copies the structure, so the caller's may be a local variable. It returns 0 for a
// missing or empty class name, a null window procedure, a name already taken by a built-in class,
// or one already registered by the same instance.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    // Part of the key of a class: two instances may register the same name, and findClass prefers
    // the one belonging to the asking instance.
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    // Copied as a pointer, not as text, so the string must live as long as the class does.
    LPCSTR lpszMenuName;
    // RegisterClass keeps its own copy of this text and points the stored structure at that copy.
    // The caller's string need not outlive the call.
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // cy stands before cx and y before x, while CreateWindow takes x first. Fill the fields by
    // name: all four are int, so a swapped positional initialiser compiles without complaint.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, while the WS_ constants are DWORD. WS_POPUP is the sign bit of a 32-bit value, so
    // convert to DWORD before comparing or shifting.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// BeginPaint fills it and EndPaint must be given the same one, so keep it unchanged for the whole
// of the painting.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct TEXTMETRIC {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    // Space to add between lines, not part of tmHeight: with a height of 16 and an external
    // leading of 1, lines go 17 pixels apart. The internal leading is already inside tmHeight.
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
};

// ---- resources ---------------------------------------------------------------------------
// Dialog templates, menus, string tables and icons are C++ tables that a module registers
// under its name with KvRegisterModule; the returned instance handle finds them again.
struct KvDialogItem {
    LPCSTR className; // "Static", "Edit", "ComboBox", "ListBox", "Button"
    int id;           // -1 for none
    LPCSTR text;
    DWORD style;      // WS_CHILD | WS_VISIBLE are implied
    int x, y, cx, cy; // dialog units
};

struct KvDialogTemplate {
    LPCSTR name;      // "GETOID", "AboutBox", ...
    DWORD style;
    int x, y, cx, cy; // dialog units
    LPCSTR caption;
    LPCSTR fontName;  // "Arial"
    int pointSize;
    // A span owns nothing: the item array must outlive every use of the template, which is why
    // static tables suit it. The same goes for the string pointers.
    std::span<const KvDialogItem> items;
};

// One menu entry. A popup opens with `popup` true and is closed by an entry with `end` true;
// other entries are commands (or separators when text is null).
struct KvMenuItem {
    LPCSTR text;
    UINT id;
    bool popup;
    // The list is flat and its nesting rests on these marks. A popup without its own end entry
    // would take in the entries that follow it.
    bool end;
};

struct KvMenuTemplate {
    LPCSTR name;
    std::span<const KvMenuItem> items;
};

struct KvStringEntry {
    UINT id;
    LPCSTR text;
};

struct KvIconResource {
    // Since the pointer may hold a number, tell the two forms apart before comparing it as a
    // string; reading a numeric one as text would access an invalid address.
    LPCSTR name; // resource name, or MAKEINTRESOURCE(number)
    LPCSTR path; // image file below share/icons, e.g. "kv_get.png"
};

// Each table is named by its field; a module without a kind of resource leaves its field out.
struct KvModuleResources {
    // Designated initialisers must follow the order of declaration: dialogs, menus, strings,
    // icons. The spans refer to the module's tables without copying the entries.
    std::span<const KvDialogTemplate> dialogs = {};
    std::span<const KvMenuTemplate> menus = {};
    std::span<const KvStringEntry> strings = {};
    std::span<const KvIconResource> icons = {};
};

// Registers a module's resources under its module name ("KV_GET", "KV_UTIL") and gives the
// module's instance handle. Registering the same name again gives the same handle.
HINSTANCE KvRegisterModule(LPCSTR moduleName, const KvModuleResources &resources);

// ---- windows and classes -----------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS *wc);
// Skips built-in classes and classes of other instances, so those give FALSE, as does a null name.
// It also refuses while a window bearing the class name exists, because that window still depends
// on the class.
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
// Searches through findClass: first the instance's own class, then a built-in one, then one of
// another module. The name pointer put in wc leads into the class table and holds until the class
// is unregistered.
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS *wc);
// For a child window the menu argument carries the control id instead of a menu, by the convention
// of the Windows API.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
void UpdateWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetDesktopWindow();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
int GetClassName(HWND hwnd, LPSTR buffer, int bufferSize);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize);
// The length leaves out the terminator, so a buffer for GetWindowText needs one character more.
int GetWindowTextLength(HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
WORD GetWindowWord(HWND hwnd, int index);
void GetClientRect(HWND hwnd, RECT *rect);
void GetWindowRect(HWND hwnd, RECT *rect);
// place() sets a child to its rectangle as given but takes a top-level one as including the frame.
// With margins of 4 left, right and below and 28 above, 400 by 300 leaves 392 by 268 inside; a
// result below zero becomes 0.
void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Lets a class build on a built-in one: take its procedure with GetClassInfo, register under a
// different name, since built-in names are refused, and pass on through this call what the new
// procedure does not handle.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

// ---- messages ----------------------------------------------------------------------------
BOOL GetMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// Leaves msg as it is and puts the WM_CHAR for a key press in the queue, so call it before
// DispatchMessage.
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);
// Returns before the message is handled, unlike SendMessage. A pointer in lParam must therefore
// still be valid when the message is taken from the queue, which rules out local buffers.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL SetMessageQueue(int size);
DWORD GetMessageTime();

// ---- dialogs -----------------------------------------------------------------------------
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
// param reaches the dialog procedure as the lParam of WM_INITDIALOG. The call returns when the
// dialog ends, with the value given to EndDialog.
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
void EndDialog(HWND dialog, int result);
// TRUE means the message has been dealt with, so the loop must not translate and dispatch it
// again.
BOOL IsDialogMessage(HWND dialog, MSG *msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Zero is both a valid number and the failure result; translated tells them apart. With isSigned
// set, convert the result to int to get a negative value back.
UINT GetDlgItemInt(HWND dialog, int id, BOOL *translated, BOOL isSigned);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
LONG GetDialogBaseUnits();
// Horizontal dialog units are quarters of the average character width and vertical ones eighths of
// the height. For a font of 8 by 16 pixels, 40 by 14 units become 80 by 28 pixels.
void MapDialogRect(HWND dialog, RECT *rect);

// ---- message boxes and beeps -------------------------------------------------------------
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// ---- timers ------------------------------------------------------------------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

// ---- focus -------------------------------------------------------------------------------
HWND GetFocus();
HWND SetFocus(HWND hwnd);

// ---- menus -------------------------------------------------------------------------------
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuString(HMENU menu, UINT id, LPSTR buffer, int bufferSize, UINT flags);
// A result of 0 means the item was unchecked before, not that the call failed.
BOOL CheckMenuItem(HMENU menu, UINT id, UINT check); // returns the previous state, or -1
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable);
void DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---- resources: icons, cursors, strings --------------------------------------------------
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);

// ---- painting (GDI) ----------------------------------------------------------------------
HDC BeginPaint(HWND hwnd, PAINTSTRUCT *ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT *ps);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
int SetBkMode(HDC hdc, int mode);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
HGDIOBJ GetStockObject(int object);
// Returns the object selected before. Keep it and select it back before deleting the new one, as a
// device context must not be left holding a deleted object.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC *tm);
void InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase);
COLORREF GetSysColor(int index);
// The caller owns the brush and releases it with DeleteObject; objects from GetStockObject need no
// such call.
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ object);

// ---- wsprintf ----------------------------------------------------------------------------
// Formats as the C library does for the conversions the kit uses (%s %d %u %ld %lu %x %c and
// widths, precision and '-'); the result is the number of characters written, without the
// terminator. The buffer is at most 1024 bytes, as on the original.
int wsprintf(LPSTR buffer, LPCSTR format, ...);
