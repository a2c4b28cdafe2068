// Pacing a top-level window's paints. Qt asks a window to paint with one update request at a
// time and asks again only after that one was handled, so a request that is put off stands for
// every change made meanwhile; the timer hands it back to the window once the frame is over.
#include "platform/user/paint_pacing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace kv::user {

namespace {

constexpr int kDefaultRefreshRate = 60;

struct Pacing {
    QElapsedTimer sinceLastPaint;
    std::unique_ptr<QTimer> deferred;
    bool releasing = false; // the deferred request is on its way to the window
};

int immediateDepth = 0;

std::unordered_map<const QWidget *, Pacing> &pacings()
{
    static auto &table = *new std::unordered_map<const QWidget *, Pacing>;
    return table;
}

int frameMs(const QWidget *window)
{
    const QScreen *screen = window->screen();
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : kDefaultRefreshRate;
    return std::max(1, static_cast<int>(1000.0 / rate));
}

Pacing &pacingOf(QWidget *window)
{
    auto [entry, created] = pacings().try_emplace(window);
    if (created)
        QObject::connect(window, &QObject::destroyed, [window] { pacings().erase(window); });
    return entry->second;
}

} // namespace

bool deferUpdateRequest(QWidget *window)
{
    Pacing &pacing = pacingOf(window);
    if (immediateDepth == 0 && pacing.deferred && pacing.deferred->isActive())
        return true; // already put off: the timer's request paints this change too
    const int frame = frameMs(window);
    if (immediateDepth > 0 || pacing.releasing || !pacing.sinceLastPaint.isValid() ||
        pacing.sinceLastPaint.elapsed() >= frame) {
        pacing.releasing = false;
        pacing.sinceLastPaint.start();
        return false;
    }
    if (!pacing.deferred) {
        pacing.deferred = std::make_unique<QTimer>();
        pacing.deferred->setSingleShot(true);
        QObject::connect(pacing.deferred.get(), &QTimer::timeout, window, [window] {
            pacingOf(window).releasing = true;
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        });
    }
    pacing.deferred->start(static_cast<int>(std::max<qint64>(1, frame - pacing.sinceLastPaint.elapsed())));
    return true;
}

ImmediatePaint::ImmediatePaint() { ++immediateDepth; }
ImmediatePaint::~ImmediatePaint() { --immediateDepth; }

} // namespace kv::user
