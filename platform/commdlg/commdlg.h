// Common dialogs: the save-file and open-file dialogs. Included through platform/windows.h.
#pragma once

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Laid out as the Windows 3.1 structure; lStructSize is 72 there and is not checked here.
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;       // pairs of NUL-terminated texts, ended by an empty text
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;          // receives the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void *lpfnHook;
    LPCSTR lpTemplateName;
};

// Modal save dialog owned by hwndOwner. Returns nonzero when a name was chosen (copied into
// lpstrFile, with the default extension added when the name has none), 0 on cancel.
BOOL GetSaveFileName(OPENFILENAME *ofn);
// Modal open dialog owned by hwndOwner. Returns nonzero when an existing, readable file was
// chosen (its path copied into lpstrFile), 0 on cancel.
BOOL GetOpenFileName(OPENFILENAME *ofn);
DWORD CommDlgExtendedError();
