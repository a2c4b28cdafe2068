// Painting: WM_PAINT comes from Qt's paint event (see ClientWidget); BeginPaint wraps a
// QPainter on the widget being painted, TextOut draws with the DC's font and records each
// line, and EndPaint keeps the lines of that complete paint for inspection.
#include "platform/user/gdi_objects.h"
#include "platform/user/paint_pacing.h"
#include "platform/user/window_table.h"
#include "platform/user/window_widgets.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>
#include <map>
#include <memory>

using namespace kv::user;

namespace {

// Painters opened by BeginPaint, by DC.
std::map<HDC, std::unique_ptr<QPainter>> &painters() {
    // The table is allocated once and not destroyed at exit, so static destruction cannot tear
    // down a painter after Qt itself has gone.
    static auto &table = *new std::map<HDC, std::unique_ptr<QPainter>>;
    return table;
}

} // namespace

// Opens a DC that lives until EndPaint. The DC borrows the painter by raw pointer while painters()
// owns it, so both must be dropped together. If no DC can be created, the local unique_ptr ends
// the painter on return.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT *ps) {
    Window *w = findWindow(hwnd);
    if (!w || !ps)
        return 0;
    std::unique_ptr<QPainter> painter;
    // Qt paints only inside the paint event of the widget itself; a BeginPaint outside it
    // measures and records but draws nothing.
    QWidget *target = widgetInPaint();
    if (target && target == w->client.data())
        painter = std::make_unique<QPainter>(target);
    HDC hdc = createDeviceContext(hwnd, painter.get());
    if (!hdc)
        return 0;
    DeviceContext *dc = findDeviceContext(hdc);
    // With this flag TextOut keeps each line and reports success even when there is no painter to
    // draw with.
    dc->recordsLines = true;
    if (painter)
        painters()[hdc] = std::move(painter);
    ps->hdc = hdc;
    ps->fErase = FALSE; // the background was erased before WM_PAINT
    QSize size = w->client ? w->client->size() : QSize();
    // The whole client area is reported, not just the part that changed, so a program that honours
    // rcPaint redraws every line.
    ps->rcPaint = RECT{0, 0, size.width(), size.height()};
    return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT *ps) {
    if (!ps)
        return;
    DeviceContext *dc = findDeviceContext(ps->hdc);
    if (!dc || dc->hwnd != hwnd)
        return;
    // The window may have been destroyed while it handled WM_PAINT; its lines then go with the DC.
    // Otherwise they replace those of the previous paint.
    if (Window *w = findWindow(hwnd))
        w->paintedLines = std::move(dc->lines);
    // Destroying the painter ends it, which Qt requires before the widget's paint event returns.
    painters().erase(ps->hdc);
    deleteDeviceContext(ps->hdc);
}

// Handle 0 is accepted and gives a DC tied to no window. No painter is attached, so the DC serves
// for measuring and not for drawing.
HDC GetDC(HWND hwnd) {
    if (hwnd != 0 && !findWindow(hwnd))
        return 0;
    return createDeviceContext(hwnd, nullptr);
}

int ReleaseDC(HWND, HDC hdc) {
    // A DC with an open painter is refused, because EndPaint has to close it and hand its lines to
    // the window.
    if (!findDeviceContext(hdc) || painters().count(hdc))
        return 0;
    deleteDeviceContext(hdc);
    return 1;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    DeviceContext *dc = findDeviceContext(hdc);
    if (!dc || !text)
        return FALSE;
    // A negative count means the whole string. A count past the terminator stops there: "Hello"
    // with 10 gives 5 characters, with 3 it gives "Hel".
    std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    std::string line(text, ::strnlen(text, length));
    if (dc->recordsLines)
        dc->lines.push_back({x, y, line});
    if (!dc->painter)
        return dc->recordsLines ? TRUE : FALSE;
    QPainter &p = *dc->painter;
    QFont font = fontOf(dc->font);
    p.setFont(font);
    QFontMetrics fm(font);
    QString qtext = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    if (dc->bkMode == OPAQUE)
        p.fillRect(QRect(x, y, fm.horizontalAdvance(qtext), fm.height()), qtColor(dc->bkColor));
    p.setPen(qtColor(dc->textColor));
    // The caller's y is the top of the line but Qt draws from the baseline: y 10 with an ascent of
    // 12 draws at 22.
    p.drawText(x, y + fm.ascent(), qtext);
    return TRUE;
}

int SetBkMode(HDC hdc, int mode) {
    DeviceContext *dc = findDeviceContext(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext *dc = findDeviceContext(hdc);
    if (!dc)
        return 0;
    COLORREF previous = dc->textColor;
    dc->textColor = color;
    dc->textColorSet = true;
    return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext *dc = findDeviceContext(hdc);
    if (!dc)
        return 0;
    COLORREF previous = dc->bkColor;
    dc->bkColor = color;
    return previous;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC *tm) {
    DeviceContext *dc = findDeviceContext(hdc);
    if (!dc || !tm)
        return FALSE;
    QFont font = fontOf(dc->font);
    QFontMetrics fm(font);
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    // pixelSize() is -1 for a font sized in points; ascent plus descent then stands in, which
    // makes the internal leading 0. A 13 pixel font with a height of 16 gives 3.
    int em = font.pixelSize() > 0 ? font.pixelSize() : fm.ascent() + fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - em);
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

void InvalidateRect(HWND hwnd, const RECT *rect, BOOL) {
    Window *w = findWindow(hwnd);
    if (!w || !w->client)
        return;
    // RECT holds edges and QRect a size: 10, 20, 30, 50 becomes 20 wide and 30 high. update() only
    // schedules a paint, and Qt merges several calls into one.
    if (rect)
        w->client->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else
        w->client->update();
}

void UpdateWindow(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w || !w->client || !w->client->isVisible())
        return;
    // Must live until repaint() returns: while it does, deferUpdateRequest lets update requests
    // through instead of putting them off to the end of the frame.
    const ImmediatePaint now;
    w->client->repaint();
}
