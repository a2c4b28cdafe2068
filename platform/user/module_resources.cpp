// Registered modules and their resources: dialog templates, menus, string tables and icons.
#include "platform/user/module_resources.h"

#include "platform/user/window_table.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

#include <cctype>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

namespace kv::user {

namespace {

struct Module {
    std::string name;
    HINSTANCE instance = 0;
    KvModuleResources resources{};
};

std::vector<Module> &modules() {
    static std::vector<Module> list;
    return list;
}

const Module *findModule(HINSTANCE instance) {
    for (const Module &m : modules())
        if (m.instance == instance)
            return &m;
    return nullptr;
}

std::map<HICON, QIcon> &icons() {
    static auto &table = *new std::map<HICON, QIcon>;
    return table;
}

// A plain icon for a resource whose image file is missing: a framed square with the
// resource's initial, so that a window never goes without one.
QIcon generatedIcon(const std::string &label) {
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0, 128, 128));
    QPainter p(&pixmap);
    p.setPen(Qt::white);
    p.drawRect(1, 1, 29, 29);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromStdString(label.substr(0, 1)));
    p.end();
    return QIcon(pixmap);
}

HICON addIcon(const QIcon &icon) {
    HICON h = allocateHandle();
    if (h)
        icons()[h] = icon;
    return h;
}

} // namespace

bool resourceNameMatches(LPCSTR wanted, LPCSTR candidate) {
    if (!wanted || !candidate)
        return false;
    bool wantedNumber = IS_INTRESOURCE(wanted);
    bool candidateNumber = IS_INTRESOURCE(candidate);
    if (wantedNumber || candidateNumber) {
        if (wantedNumber && candidateNumber)
            return wanted == candidate;
        // "#106" names resource 106, as on the original.
        LPCSTR text = wantedNumber ? candidate : wanted;
        LPCSTR number = wantedNumber ? wanted : candidate;
        return text[0] == '#' && std::strtoul(text + 1, nullptr, 10) == reinterpret_cast<std::uintptr_t>(number);
    }
    return strcasecmp(wanted, candidate) == 0;
}

std::string resourceNameText(LPCSTR name) {
    if (!name)
        return {};
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return name;
}

const KvDialogTemplate *findDialogTemplate(HINSTANCE instance, LPCSTR name) {
    const Module *m = findModule(instance);
    if (!m)
        return nullptr;
    for (const KvDialogTemplate &dialog : m->resources.dialogs)
        if (resourceNameMatches(name, dialog.name))
            return &dialog;
    return nullptr;
}

const KvMenuTemplate *findMenuTemplate(HINSTANCE instance, LPCSTR name) {
    const Module *m = findModule(instance);
    if (!m)
        return nullptr;
    for (const KvMenuTemplate &menu : m->resources.menus)
        if (resourceNameMatches(name, menu.name))
            return &menu;
    return nullptr;
}

std::string moduleName(HINSTANCE instance) {
    const Module *m = findModule(instance);
    return m ? m->name : std::string();
}

QIcon iconOf(HICON icon) {
    auto it = icons().find(icon);
    return it == icons().end() ? QIcon() : it->second;
}

} // namespace kv::user

using namespace kv::user;

static HICON loadIconResource(HINSTANCE instance, LPCSTR name);

HINSTANCE KvRegisterModule(LPCSTR name, const KvModuleResources &resources) {
    if (!name || !*name)
        return 0;
    for (Module &m : modules()) {
        if (strcasecmp(m.name.c_str(), name) == 0) {
            // The module's tables as last registered serve from now on; the handle stays.
            m.resources = resources;
            return m.instance;
        }
    }
    HINSTANCE instance = allocateHandle();
    if (!instance)
        return 0;
    modules().push_back(Module{name, instance, resources});
    return instance;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize) {
    const Module *m = findModule(instance);
    if (!m || !buffer || bufferSize <= 0)
        return 0;
    for (const KvStringEntry &entry : m->resources.strings) {
        if (entry.id != id || !entry.text)
            continue;
        std::size_t n = std::min<std::size_t>(std::strlen(entry.text), static_cast<std::size_t>(bufferSize - 1));
        std::memcpy(buffer, entry.text, n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    buffer[0] = '\0';
    return 0;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!name)
        return 0;
    // One handle per icon resource, however often it is loaded.
    static std::map<std::pair<HINSTANCE, std::string>, HICON> loaded;
    auto key = std::make_pair(instance, resourceNameText(name));
    if (!IS_INTRESOURCE(name))
        for (char &c : key.second)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto it = loaded.find(key); it != loaded.end())
        return it->second;
    HICON icon = loadIconResource(instance, name);
    if (icon)
        loaded[key] = icon;
    return icon;
}

static HICON loadIconResource(HINSTANCE instance, LPCSTR name) {
    std::string label = moduleName(instance);
    if (const Module *m = findModule(instance)) {
        for (const KvIconResource &res : m->resources.icons) {
            if (!resourceNameMatches(name, res.name))
                continue;
            QString path = QString::fromStdString(kv::kernel::shareDirectory()) + QStringLiteral("/icons/") + QString::fromUtf8(res.path ? res.path : "");
            QPixmap pixmap;
            if (res.path && QFile::exists(path) && pixmap.load(path))
                return addIcon(QIcon(pixmap));
            return addIcon(generatedIcon(label));
        }
        // A module that names no such icon still gets one; the original would fail, but a
        // missing picture must not stop a program from starting.
        return addIcon(generatedIcon(label));
    }
    // Instance 0: the system icons (IDI_APPLICATION and its kin).
    return addIcon(generatedIcon(resourceNameText(name).substr(1)));
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    // Qt draws the platform's own cursors; the handle only has to be a valid one.
    static std::map<std::uintptr_t, HCURSOR> cursors;
    std::uintptr_t key = IS_INTRESOURCE(name) ? reinterpret_cast<std::uintptr_t>(name) : 0;
    auto &h = cursors[key];
    if (!h)
        h = allocateHandle();
    return h;
}
