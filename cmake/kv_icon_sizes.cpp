// Build tool: scales a program's icon resource to the hicolor sizes of the desktop's icon
// theme. kv_icon_sizes <icon.png> <hicolor folder> <name> <size>...
// writes <hicolor folder>/<size>x<size>/apps/<name>.png for each size. Whole multiples of the
// source keep its pixels sharp; other sizes are scaled smoothly.
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: kv_icon_sizes ICON.png HICOLOR_DIR NAME SIZE...\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "kv_icon_sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString hicolor = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "kv_icon_sizes: bad size %s\n", argv[i]);
            return 2;
        }
        const bool sharp = size % source.width() == 0;
        const QImage scaled = source.convertToFormat(QImage::Format_ARGB32).scaled(
            size, size, Qt::IgnoreAspectRatio, sharp ? Qt::FastTransformation : Qt::SmoothTransformation);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(hicolor).arg(size);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !scaled.save(path, "PNG")) {
            std::fprintf(stderr, "kv_icon_sizes: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
