// The 3-D controls library. Qt already draws every control in the platform's style, so the
// library only keeps which instances registered and counts colour changes.
#include "platform/windows.h"

#include <set>

namespace {

std::set<HINSTANCE> &registered() {
    static std::set<HINSTANCE> instances;
    return instances;
}

int g_colorChanges = 0;

} // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
    registered().insert(instance);
    return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) { return registered().count(instance) ? TRUE : FALSE; }

BOOL Ctl3dColorChange() {
    ++g_colorChanges;
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE instance) { return registered().erase(instance) ? TRUE : FALSE; }

namespace kv::ctl3d {
bool isRegistered(HINSTANCE instance) { return registered().count(instance) != 0; }
int colorChangeCount() { return g_colorChanges; }
} // namespace kv::ctl3d
