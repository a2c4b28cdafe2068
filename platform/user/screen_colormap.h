// Internal to the windowing layer: the X colormap of the kit's windows. Qt gives every window
// of a process a colormap of its own, even on the screen's default visual. Tools that read the
// screen window by window (a dump of the root window, some remote desktop servers) read every
// window of one colormap through the lowest of them, so a dialog lying inside its owner came out
// as the part of the owner it covers: black. On the default visual the kit's windows take the
// screen's default colormap, as plain X programs do, and read like every other window.
#pragma once

class QWindow;

namespace kv::user {

// Gives a window that has just got its X window the screen's default colormap when it uses the
// screen's default visual. Does nothing on other platforms and on other visuals.
void useScreenColormap(QWindow *window);

} // namespace kv::user
