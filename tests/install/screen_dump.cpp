// Reading X window dumps, and dumping a display's screen.
#include "tests/install/screen_dump.h"

#include "tests/install/install_test_support.h"

#include <cstdint>
#include <fstream>
#include <iterator>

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
    const CapturedRun dump =
        runCaptured({"xwd", "-display", display, "-root", "-silent", "-out", file.string()}, {{"PATH", "/usr/bin:/bin"}});
    return dump.status == 0 ? imageOfXwd(file) : QImage();
}

} // namespace kvtest
