// One look for every window of the kit: one font family, dialog frames with the buttons of a
// dialog only, frames wide enough for their caption as the window manager draws it, and a
// minimised window kept out of sight where nothing can show it minimised.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace kv::user {

// The family every window of the kit uses ("Arial", which fontconfig maps to Liberation Sans
// where Arial is absent); the size is the desktop's own.
QFont kitFont();
// The font at a template's point size, in the kit's family whatever the template names, so
// that dialogs, message boxes and menus never mix two families.
QFont kitFont(int pointSize);

// Gives a top-level window with a caption the frame of a dialog: title, system menu and
// Close, no minimise and maximise buttons.
void useDialogFrame(QWidget *window);

// The outer width a frame needs so that the window manager shows the whole caption: the title
// in the title bar's font (bold, as window managers draw it) and the frame's buttons beside it.
int widthForCaption(const QString &caption, int frameButtons);
// Buttons on a dialog's frame: the system menu and Close.
constexpr int kDialogFrameButtons = 2;

// Called when a window is shown minimised: where no window manager takes it (it stays on the
// screen as an open window), it is moved out of sight; restored, it comes back.
void keepMinimisedOutOfSight(QWidget *window);
void bringBackIntoSight(QWidget *window);

} // namespace kv::user
