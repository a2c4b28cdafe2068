// Internal to the windowing layer: the paints of a top-level window are paced to the screen's
// refresh rate. A program that changes a control on every message (the walk tool's status
// line shows every reply's request id) would otherwise repaint its window on every turn of the
// event loop, far more often than a screen can show. The latest state is always painted.
#pragma once

class QWidget;

namespace kv::user {

// For an update request that Qt delivers to a top-level window: true when it comes within one
// frame of the window's last paint and has been put off to the end of that frame (the event is
// then to be dropped), false when it is to be handled now.
bool deferUpdateRequest(QWidget *window);

// While one lives, update requests are handled at once: UpdateWindow paints before it returns.
class ImmediatePaint {
public:
    ImmediatePaint();
    ~ImmediatePaint();
    ImmediatePaint(const ImmediatePaint &) = delete;
    ImmediatePaint &operator=(const ImmediatePaint &) = delete;
};

} // namespace kv::user
