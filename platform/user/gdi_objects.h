// Internal to the windowing layer: GDI objects (brushes, fonts), device contexts and colours.
#pragma once

#include "platform/user/inspection.h"
#include "platform/windows.h"

#include <QColor>
#include <QFont>

#include <string>
#include <vector>

class QPainter;
class QWidget;

namespace kv::user {

QColor qtColor(COLORREF color);
COLORREF colorRef(const QColor &color);
std::string colorText(COLORREF color); // "#rrggbb"

// The colour of a brush: a system colour given as COLOR_x + 1, a stock or a solid brush.
// NULL_BRUSH and unknown handles give an invalid colour.
QColor brushColor(HBRUSH brush);
QFont fontOf(HFONT font);
// A font object for a font the layer chose itself (dialog fonts); equal fonts share one.
HFONT fontHandle(const QFont &font);

struct DeviceContext {
    HWND hwnd = 0;
    QPainter *painter = nullptr; // null outside a paint event: the DC then only measures
    COLORREF textColor = 0;
    bool textColorSet = false;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    HFONT font = 0;
    HBRUSH brush = 0;
    bool recordsLines = false;
    std::vector<kv::inspect::PaintedLine> lines;
};

HDC createDeviceContext(HWND hwnd, QPainter *painter);
DeviceContext *findDeviceContext(HDC hdc);
void deleteDeviceContext(HDC hdc);

} // namespace kv::user
