// What an X server shows, for the tests that judge the screen: dumps of the whole screen and of
// one window (xwd), where a window is, and a window of the test's own to cover others with.
#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

#include <filesystem>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace kvtest {

// An X window dump (ZPixmap, true colour, 24 or 32 bits a pixel) as an image; null when the
// file is of another kind.
QImage imageOfXwd(const std::filesystem::path &path);

// A dump of the display's root window (what the screen shows), or of one window's own content,
// written to `file` and read back; null when xwd is missing or could not make it.
QImage dumpScreen(const std::string &display, const std::filesystem::path &file);
QImage dumpWindow(const std::string &display, const std::string &windowId, const std::filesystem::path &file);

// The window's content area on the screen (its place from xwininfo); null when it is not known.
QRect windowOnScreen(const std::string &display, const std::string &windowId);

// Where the window with the title has its content area on the screen, and the extents of the
// frame its window manager drew around it (left, top, right, bottom; all 0 while unframed);
// none while the window or its extents are not known.
struct FramedPlace {
    QRect client;
    QMargins frame;
};
std::optional<FramedPlace> framedPlaceOf(const std::string &display, const std::string &title);

// How many pixels of the window's own content differ from the screen at the window's place
// (the pixels of the window that lie outside the screen count as differing).
int pixelsApart(const QImage &screen, QPoint place, const QImage &window);

// A plain window of the test's own over a rectangle of the screen, shown at once above every
// other (override-redirect: no window manager moves or frames it) and gone with the object.
class CoveringWindow {
public:
    CoveringWindow(const std::string &display, QRect where);
    ~CoveringWindow();
    CoveringWindow(const CoveringWindow &) = delete;
    CoveringWindow &operator=(const CoveringWindow &) = delete;
    bool shown() const { return window_ != 0; }

private:
    xcb_connection_t *connection_ = nullptr;
    unsigned window_ = 0;
};

} // namespace kvtest
