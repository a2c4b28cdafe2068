// The class table of the process: the built-in control classes and the classes programs
// register. Names are matched without regard to case; a class registered by one instance
// is found for that instance, the built-in ones for every instance.
#include "platform/user/controls.h"

#include <strings.h>

#include <list>

namespace kv::user {

namespace {

// A list keeps every entry at its address while others come and go.
std::list<WindowClass> &classes() {
    static std::list<WindowClass> table = [] {
        std::list<WindowClass> builtIn;
        for (const ControlType &t : controlTypes()) {
            WindowClass c;
            c.name = t.className;
            c.info.lpfnWndProc = t.proc;
            c.control = t.kind;
            c.system = true;
            builtIn.push_back(c);
        }
        return builtIn;
    }();
    return table;
}

bool sameName(const std::string &a, LPCSTR b) { return b && strcasecmp(a.c_str(), b) == 0; }

} // namespace

const WindowClass *findClass(const std::string &name, HINSTANCE instance) {
    const WindowClass *systemClass = nullptr;
    for (const WindowClass &c : classes()) {
        if (!sameName(c.name, name.c_str()))
            continue;
        if (!c.system && c.info.hInstance == instance)
            return &c;
        if (c.system)
            systemClass = &c;
    }
    if (systemClass)
        return systemClass;
    // A window of a class registered by another module of the process (as KV_UTIL's
    // dialogs are created with the program's classes) is still found.
    for (const WindowClass &c : classes())
        if (!c.system && sameName(c.name, name.c_str()))
            return &c;
    return nullptr;
}

void registerSystemClass(const char *name, WNDPROC proc) {
    for (const WindowClass &c : classes())
        if (c.system && sameName(c.name, name))
            return;
    WindowClass c;
    c.name = name;
    c.info.lpfnWndProc = proc;
    c.system = true;
    classes().push_back(c);
}

} // namespace kv::user

using namespace kv::user;

ATOM RegisterClass(const WNDCLASS *wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    for (const WindowClass &c : classes())
        if (sameName(c.name, wc->lpszClassName) && (c.system || c.info.hInstance == wc->hInstance))
            return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.info = *wc;
    c.info.lpszClassName = nullptr;
    classes().push_back(c);
    WindowClass &stored = classes().back();
    stored.info.lpszClassName = stored.name.c_str();
    // Atoms are 0xC000 and up for registered classes.
    return static_cast<ATOM>(0xC000 + classes().size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance) {
    auto &table = classes();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->system || !sameName(it->name, className) || it->info.hInstance != hInstance)
            continue;
        for (HWND hwnd : allWindows())
            if (Window *w = findWindow(hwnd); w && sameName(w->className, className))
                return FALSE; // windows of the class still exist
        table.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS *wc) {
    if (!className || !wc)
        return FALSE;
    const WindowClass *c = findClass(className, hInstance);
    if (!c)
        return FALSE;
    *wc = c->info;
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}
