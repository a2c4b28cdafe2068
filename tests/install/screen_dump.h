// What an X server shows, as the eye sees it: a dump of its whole screen (xwd -root) read into
// an image, for the look tests to judge.
#pragma once

#include <QImage>

#include <filesystem>
#include <string>

namespace kvtest {

// An X window dump (ZPixmap, true colour, 24 or 32 bits a pixel) as an image; null when the
// file is of another kind.
QImage imageOfXwd(const std::filesystem::path &path);

// The screen of the X display, dumped through the file given; null when xwd is missing or
// wrote nothing readable.
QImage dumpScreen(const std::string &display, const std::filesystem::path &file);

} // namespace kvtest
