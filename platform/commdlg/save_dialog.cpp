// The save-file dialog: a name typed without an extension gets the default one, and with
// OFN_OVERWRITEPROMPT an existing file is confirmed in a Yes/No box owned by the dialog.
#include "platform/commdlg/file_dialog.h"

#include "platform/user/qt_bridge.h"
#include "platform/user/window_table.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

using namespace kv::user;

class SaveFileDialog : public kv::commdlg::KitFileDialog {
public:
    explicit SaveFileDialog(OPENFILENAME &ofn) : KitFileDialog(ofn, false) {}

protected:
    void confirmChosen(const QString &typed, const QString &chosenPath) override;
};

void SaveFileDialog::confirmChosen(const QString &typed, const QString &chosenPath) {
    QString path = chosenPath;
    std::string relative = fromQt(typed);
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')) && ofn_.lpstrDefExt && *ofn_.lpstrDefExt) {
        path += QLatin1Char('.') + toQt(ofn_.lpstrDefExt);
        relative += std::string(".") + ofn_.lpstrDefExt;
    }
    QFileInfo target(path);
    std::string shown = fromQt(QDir::toNativeSeparators(path));
    if (!target.absoluteDir().exists())
        return refuse(shown + "\nThe folder does not exist.\nCheck the name and try again.");
    if (target.isDir())
        return refuse(shown + "\nis a folder, not a file.\nType a file name.");
    if ((ofn_.Flags & OFN_OVERWRITEPROMPT) && target.exists()) {
        std::string question = shown + " already exists.\nDo you want to replace it?";
        if (MessageBox(handle(), question.c_str(), "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            if (QLineEdit *edit = nameEdit())
                edit->setFocus();
            return;
        }
    }
    choose(typed, path, relative);
}

} // namespace

BOOL GetSaveFileName(OPENFILENAME *ofn) {
    return kv::commdlg::runFileDialog(ofn, ofn ? new SaveFileDialog(*ofn) : nullptr, "Save As");
}
