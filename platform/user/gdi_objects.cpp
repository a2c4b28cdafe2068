// GDI objects: stock and solid brushes, fonts, system colours and device contexts.
#include "platform/user/gdi_objects.h"
#include "platform/user/kit_look.h"

#include "platform/user/window_table.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <cstdio>
#include <map>
#include <memory>

namespace kv::user {

namespace {

// kind tells which member counts, color or font. Stock objects are shared by everyone who asks for
// them, so DeleteObject refuses them.
struct GdiObject {
    enum class Kind { Brush, Font } kind = Kind::Brush;
    QColor color; // brushes; invalid for the null brush
    QFont font;
    bool stock = false;
};

// Allocated once and never freed, so the table still exists for code that runs while statics are
// destroyed at exit.
std::map<HANDLE, GdiObject> &objects() {
    static auto &table = *new std::map<HANDLE, GdiObject>;
    return table;
}

std::map<int, HGDIOBJ> &stockHandles() {
    static std::map<int, HGDIOBJ> table;
    return table;
}

std::map<HDC, std::unique_ptr<DeviceContext>> &deviceContexts() {
    static auto &table = *new std::map<HDC, std::unique_ptr<DeviceContext>>;
    return table;
}

HGDIOBJ addObject(GdiObject object) {
    HANDLE h = allocateHandle();
    if (h)
        objects()[h] = std::move(object);
    return h;
}

QPalette currentPalette() { return QApplication::instance() ? QApplication::palette() : QPalette(); }

} // namespace

QColor qtColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

COLORREF colorRef(const QColor &color) { return RGB(color.red(), color.green(), color.blue()); }

std::string colorText(COLORREF color) {
    // Room for the #, six hex digits and the closing zero: RGB(255, 128, 0) gives #ff8000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

QColor brushColor(HBRUSH brush) {
    // Values 1 to 31 are taken as a system colour plus one before the table is searched: brush 3
    // means colour 2, the palette's Highlight.
    if (brush >= 1 && brush <= 31)
        return qtColor(GetSysColor(brush - 1));
    auto it = objects().find(brush);
    if (it == objects().end() || it->second.kind != GdiObject::Kind::Brush)
        return QColor();
    return it->second.color;
}

// Zero, unknown handles and brushes fall back to the kit font.
QFont fontOf(HFONT font) {
    auto it = objects().find(font);
    if (it != objects().end() && it->second.kind == GdiObject::Kind::Font)
        return it->second.font;
    return kitFont();
}

// Searches the fonts already made before adding one. As equal fonts share a handle, deleting it
// takes the font from every holder. Stock fonts are passed over, so the handle returned is one
// that DeleteObject accepts.
HFONT fontHandle(const QFont &font) {
    for (auto &[handle, object] : objects())
        if (object.kind == GdiObject::Kind::Font && !object.stock && object.font == font)
            return handle;
    GdiObject object;
    object.kind = GdiObject::Kind::Font;
    object.font = font;
    return addObject(object);
}

// The painter is borrowed, not owned. The window's own font wins over SYSTEM_FONT if it has one.
// The entry stays in the table until deleteDeviceContext is called with the handle.
HDC createDeviceContext(HWND hwnd, QPainter *painter) {
    HDC hdc = allocateHandle();
    if (!hdc)
        return 0;
    auto dc = std::make_unique<DeviceContext>();
    dc->hwnd = hwnd;
    dc->painter = painter;
    dc->font = GetStockObject(SYSTEM_FONT);
    if (Window *w = findWindow(hwnd); w && w->font)
        dc->font = w->font;
    dc->textColor = GetSysColor(COLOR_WINDOWTEXT);
    dc->bkColor = GetSysColor(COLOR_WINDOW);
    deviceContexts()[hdc] = std::move(dc);
    return hdc;
}

// The pointer holds until deleteDeviceContext is called for this handle; adding other contexts
// does not move it, as the map keeps it by unique_ptr.
DeviceContext *findDeviceContext(HDC hdc) {
    auto it = deviceContexts().find(hdc);
    return it == deviceContexts().end() ? nullptr : it->second.get();
}

void deleteDeviceContext(HDC hdc) {
    if (deviceContexts().erase(hdc))
        releaseHandle(hdc);
}

} // namespace kv::user

using namespace kv::user;

// An object is made on the first request and then found by its number, so a stock font keeps the
// look it had at that first request.
HGDIOBJ GetStockObject(int object) {
    auto &stock = stockHandles();
    if (auto it = stock.find(object); it != stock.end())
        return it->second;
    GdiObject o;
    o.stock = true;
    switch (object) {
    case WHITE_BRUSH: o.color = Qt::white; break;
    case LTGRAY_BRUSH: o.color = QColor(192, 192, 192); break;
    case GRAY_BRUSH: o.color = QColor(128, 128, 128); break;
    case BLACK_BRUSH: o.color = Qt::black; break;
    case NULL_BRUSH: break;
    case SYSTEM_FONT:
        o.kind = GdiObject::Kind::Font;
        o.font = kitFont();
        break;
    case SYSTEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
        o.kind = GdiObject::Kind::Font;
        o.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    default: return 0;
    }
    HGDIOBJ h = addObject(o);
    stock[object] = h;
    return h;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.color = qtColor(color);
    return addObject(o);
}

// Device contexts are not searched: one that still has the object selected keeps the dead handle,
// for which fontOf gives the kit font and brushColor an invalid colour.
BOOL DeleteObject(HGDIOBJ object) {
    auto it = objects().find(object);
    if (it == objects().end() || it->second.stock)
        return FALSE;
    objects().erase(it);
    releaseHandle(object);
    return TRUE;
}

COLORREF GetSysColor(int index) {
    // The system colours follow the application palette, so a palette change is a system
    // colour change (WM_SYSCOLORCHANGE).
    const QPalette p = currentPalette();
    QPalette::ColorRole role = QPalette::Window;
    switch (index) {
    case 0: role = QPalette::Mid; break;          // scroll bar
    case COLOR_BACKGROUND: role = QPalette::Dark; break; // the desktop
    case 2: role = QPalette::Highlight; break;    // active caption
    case 3: role = QPalette::Mid; break;          // inactive caption
    case 4: role = QPalette::Button; break;       // menu
    case COLOR_WINDOW: role = QPalette::Base; break;
    case 6: role = QPalette::Shadow; break;       // window frame
    case 7: role = QPalette::ButtonText; break;   // menu text
    case COLOR_WINDOWTEXT: role = QPalette::Text; break;
    case 9: role = QPalette::HighlightedText; break; // caption text
    case 12: role = QPalette::Mid; break;         // application workspace
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case COLOR_BTNFACE: role = QPalette::Button; break;
    case 16: role = QPalette::Dark; break;        // button shadow
    // Returns at once because it needs the disabled group, while the lookup at the end uses the
    // active one. Numbers not listed here get the Window role.
    case 17: return colorRef(p.color(QPalette::Disabled, QPalette::Text));
    case 18: role = QPalette::ButtonText; break;
    default: break;
    }
    return colorRef(p.color(QPalette::Active, role));
}

// The object's kind picks the slot, and the handle it replaces is returned so the caller can put
// it back. An unknown context or object changes nothing and gives 0.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext *dc = findDeviceContext(hdc);
    auto it = objects().find(object);
    if (!dc || it == objects().end())
        return 0;
    if (it->second.kind == GdiObject::Kind::Font) {
        HGDIOBJ previous = dc->font;
        dc->font = object;
        return previous;
    }
    // A context starts with brush 0, so the first selection reports the white stock brush, a
    // handle that can be selected again later.
    HGDIOBJ previous = dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH);
    dc->brush = object;
    return previous;
}
