// The status checker's settings, section "WinPos" of KV_STATE.INI in the Windows directory:
// where its window was and its two options. Values are decimal; an absent or unreadable one
// takes its default.
#pragma once

#include "platform/windows.h"

inline constexpr char kStateSettingsFile[] = "KV_STATE.INI";
inline constexpr char kWinPosSection[] = "WinPos";

struct StateSettings {
    int left = 0;
    int top = 0;
    int width = -32768;  // asks window creation for its default size
    int length = -32768;
    BOOL onTop = FALSE;
    BOOL saveSettings = FALSE;
};

StateSettings ReadStateSettings();
// Written at once whenever the option is toggled.
void WriteSaveSettings(BOOL saveSettings);
// Written at exit when Save settings is on: the window's rectangle and Keep on top.
void WriteWindowSettings(const RECT &window, BOOL onTop);
