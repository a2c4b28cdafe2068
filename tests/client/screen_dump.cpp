#include "tests/client/screen_dump.h"

#include "tests/client/kv_driver.h"

#include <xcb/xcb.h>

#include <fstream>
#include <regex>

namespace kvtest {

QImage imageOfXwd(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto field = [&](std::size_t index) -> std::uint32_t {
        const auto *b = reinterpret_cast<const unsigned char *>(data.data()) + 4 * index;
        return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    };
    if (data.size() < 100)
        return {};
    const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
    const std::uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const std::uint32_t colours = field(19);
    const std::size_t pixels = std::size_t(headerSize) + 12 * std::size_t(colours);
    // A pixel takes three bytes at 24 bits and four at 32; a line may be padded beyond them.
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < bytesPerPixel * width ||
        data.size() < pixels + std::size_t(bytesPerLine) * height)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto *p = reinterpret_cast<const unsigned char *>(data.data()) + pixels + y * bytesPerLine +
                            bytesPerPixel * x;
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < bytesPerPixel; ++i)
                value |= std::uint32_t(byteOrder == 0 ? p[i] : p[bytesPerPixel - 1 - i]) << (8 * i);
            image.setPixel(int(x), int(y), value & 0xFFFFFF);
        }
    }
    return image;
}

QImage dumpScreen(const std::string &display, const std::filesystem::path &file)
{
    if (findExecutable("xwd").empty() ||
        runCommand({"xwd", "-display", display, "-root", "-silent", "-out", file.string()}).status != 0)
        return {};
    return imageOfXwd(file);
}

QImage dumpWindow(const std::string &display, const std::string &windowId, const std::filesystem::path &file)
{
    if (findExecutable("xwd").empty() ||
        runCommand({"xwd", "-display", display, "-id", windowId, "-silent", "-out", file.string()}).status != 0)
        return {};
    return imageOfXwd(file);
}

namespace {

// The content area that an xwininfo answer gives; null when the answer does not hold one.
QRect contentAreaIn(const CommandResult &info)
{
    std::smatch x, y, w, h;
    if (info.status != 0 || !std::regex_search(info.out, x, std::regex("Absolute upper-left X: +(-?[0-9]+)")) ||
        !std::regex_search(info.out, y, std::regex("Absolute upper-left Y: +(-?[0-9]+)")) ||
        !std::regex_search(info.out, w, std::regex("Width: ([0-9]+)")) ||
        !std::regex_search(info.out, h, std::regex("Height: ([0-9]+)")))
        return {};
    return QRect(std::stoi(x[1]), std::stoi(y[1]), std::stoi(w[1]), std::stoi(h[1]));
}

} // namespace

QRect windowOnScreen(const std::string &display, const std::string &windowId)
{
    return contentAreaIn(runCommand({"xwininfo", "-display", display, "-id", windowId}));
}

std::optional<FramedPlace> framedPlaceOf(const std::string &display, const std::string &title)
{
    const QRect client = contentAreaIn(runCommand({"xwininfo", "-display", display, "-name", title}));
    const CommandResult extents = runCommand({"xprop", "-display", display, "-name", title, "_NET_FRAME_EXTENTS"});
    std::smatch e;
    if (client.isNull() || !std::regex_search(extents.out, e, std::regex("= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)")))
        return std::nullopt;
    return FramedPlace{.client = client,
                       .frame = QMargins(std::stoi(e[1]), std::stoi(e[3]), std::stoi(e[2]), std::stoi(e[4]))};
}

int pixelsApart(const QImage &screen, QPoint place, const QImage &window)
{
    int apart = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QPoint at = place + QPoint(x, y);
            apart += !screen.rect().contains(at) || screen.pixel(at) != window.pixel(x, y);
        }
    return apart;
}

CoveringWindow::CoveringWindow(const std::string &display, QRect where)
{
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // A colour no window of the kit shows, so that a region it leaves unpainted cannot pass.
    const uint32_t values[] = {0xFF00FF, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<int16_t>(where.x()),
                      static_cast<int16_t>(where.y()), static_cast<uint16_t>(where.width()),
                      static_cast<uint16_t>(where.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window_);
    // Answered once the server has mapped and painted it.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

CoveringWindow::~CoveringWindow()
{
    if (window_)
        xcb_destroy_window(connection_, window_);
    if (connection_) {
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
}

} // namespace kvtest
