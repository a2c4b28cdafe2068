// Fonts, frames and minimised windows as the kit shows them on a Linux desktop.
#include "platform/user/kit_look.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kv::user {

namespace {

constexpr char kFamily[] = "Arial";
// Where a minimised window waits when nothing shows it minimised, far outside every screen.
const QPoint kOutOfSight(-32000, -32000);
// How long a window manager may take to take a minimised window off the screen.
constexpr int kWindowManagerDelayMs = 300;
constexpr char kPlaceProperty[] = "kvPlaceBeforeOutOfSight";

} // namespace

QFont kitFont()
{
    QFont font(QString::fromLatin1(kFamily));
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (desktop.pointSizeF() > 0)
        font.setPointSizeF(desktop.pointSizeF());
    return font;
}

QFont kitFont(int pointSize)
{
    QFont font(QString::fromLatin1(kFamily));
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

void useDialogFrame(QWidget *window)
{
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
}

int widthForCaption(const QString &caption, int frameButtons)
{
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const QFontMetrics metrics(title);
    // A title-bar button is about as wide as the bar is high; the bar holds the font with a
    // margin above and below. The title keeps a margin on either side as well.
    const int bar = std::max(metrics.height() + 10, 24);
    return metrics.horizontalAdvance(caption) + frameButtons * bar + bar;
}

void keepMinimisedOutOfSight(QWidget *window)
{
    QPointer<QWidget> guarded(window);
    QTimer::singleShot(kWindowManagerDelayMs, window, [guarded] {
        if (!guarded || !guarded->isMinimized() || !guarded->isVisible())
            return;
        const QWindow *handle = guarded->windowHandle();
        // A window manager that took the window has unmapped it; one still exposed is open.
        if (!handle || !handle->isExposed() || guarded->pos() == kOutOfSight)
            return;
        guarded->setProperty(kPlaceProperty, guarded->pos());
        guarded->move(kOutOfSight);
    });
}

void bringBackIntoSight(QWidget *window)
{
    const QVariant place = window->property(kPlaceProperty);
    if (!place.isValid())
        return;
    window->setProperty(kPlaceProperty, QVariant());
    if (window->pos() == kOutOfSight)
        window->move(place.toPoint());
}

} // namespace kv::user
