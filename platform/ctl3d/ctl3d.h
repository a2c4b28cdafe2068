// The 3-D controls library. On Qt every control is already drawn in the platform's style, so
// these calls keep registrations and otherwise do nothing. Included through platform/windows.h.
#pragma once

BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dColorChange();
BOOL Ctl3dUnregister(HINSTANCE instance);

namespace kv::ctl3d {
bool isRegistered(HINSTANCE instance);
int colorChangeCount();
} // namespace kv::ctl3d
