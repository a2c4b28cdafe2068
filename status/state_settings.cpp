#include "status/state_settings.h"

#include <cstdint>

namespace {

// Settings are 16-bit numbers, as the window coordinates they hold: a left edge of -10 reads
// back as -10, and the default -32768 as the value that asks for a default size.
int readSetting(LPCSTR key, int defaultValue)
{
    return static_cast<std::int16_t>(GetPrivateProfileInt(kWinPosSection, key, defaultValue, kStateSettingsFile));
}

void writeSetting(LPCSTR key, int value)
{
    char text[16];
    wsprintf(text, "%d", value);
    WritePrivateProfileString(kWinPosSection, key, text, kStateSettingsFile);
}

} // namespace

StateSettings ReadStateSettings()
{
    const StateSettings defaults;
    return {
        .left = readSetting("Left", defaults.left),
        .top = readSetting("Top", defaults.top),
        .width = readSetting("Width", defaults.width),
        .length = readSetting("Length", defaults.length),
        .onTop = readSetting("OnTop", defaults.onTop) != 0,
        .saveSettings = readSetting("SaveSettings", defaults.saveSettings) != 0,
    };
}

void WriteSaveSettings(BOOL saveSettings)
{
    writeSetting("SaveSettings", saveSettings);
}

void WriteWindowSettings(const RECT &window, BOOL onTop)
{
    writeSetting("Left", window.left);
    writeSetting("Top", window.top);
    writeSetting("Width", window.right - window.left);
    writeSetting("Length", window.bottom - window.top);
    writeSetting("OnTop", onTop);
}
