// What the save and open dialogs share: Qt's own widget file dialog (folders to move between,
// the whole path shown, `~` expanded), run as a modal dialog of kind FileDialog owned by
// hwndOwner, with the caller's title, filter list and (OFN_SHOWHELP) a Help button. What a
// confirmed name means is each dialog's own (confirmChosen).
#pragma once

#include "platform/windows.h"

#include <QFileDialog>
#include <QString>

#include <string>
#include <vector>

class QLineEdit;
class QDialogButtonBox;

namespace kv::commdlg {

class KitFileDialog : public QFileDialog {
public:
    KitFileDialog(OPENFILENAME &ofn, bool opening);
    void setHandle(HWND hwnd) { hwnd_ = hwnd; }
    HWND handle() const { return hwnd_; }
    bool opening() const { return opening_; }
    QLineEdit *nameEdit() const;
    QDialogButtonBox *buttons() const;
    // Takes the typed name as OK does: a pattern filters the list, a folder is entered, and a
    // file name is the dialog's to judge (confirmChosen).
    void confirm();

protected:
    void accept() override { confirm(); }
    void reject() override { EndDialog(hwnd_, 0); }
    // The typed name, absolute, with the name as typed relative to the current directory.
    virtual void confirmChosen(const QString &typed, const QString &path) = 0;
    // Says the text in a box owned by the dialog, which stays open.
    void refuse(const std::string &text);
    // Hands the chosen path to the caller and ends the dialog with 1; the dialog says so and
    // stays open when the path fits the caller's buffer neither absolute nor as typed.
    void choose(const QString &typed, const QString &path, const std::string &relative);

    OPENFILENAME &ofn_;

private:
    HWND hwnd_ = 0;
    bool opening_;
};

// Runs the dialog modally; nonzero when a name was chosen. Takes ownership of dialog.
BOOL runFileDialog(OPENFILENAME *ofn, KitFileDialog *dialog, const char *defaultTitle);

// The file dialog of a handle, or null.
KitFileDialog *fileDialogOf(HWND hwnd);

} // namespace kv::commdlg
