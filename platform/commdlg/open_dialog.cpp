// The open-file dialog: the chosen name must be an existing file (a name typed without an
// extension that does not exist is tried with the default one, as on the original); a missing
// file or a folder is said in a box owned by the dialog, which stays open.
#include "platform/commdlg/file_dialog.h"

#include "platform/user/qt_bridge.h"
#include "platform/user/window_table.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace kv::user;

class OpenFileDialog : public kv::commdlg::KitFileDialog {
public:
    explicit OpenFileDialog(OPENFILENAME &ofn) : KitFileDialog(ofn, true) {}

protected:
    void confirmChosen(const QString &typed, const QString &chosenPath) override;
};

void OpenFileDialog::confirmChosen(const QString &typed, const QString &chosenPath) {
    QString path = chosenPath;
    std::string relative = fromQt(typed);
    if (!QFileInfo::exists(path) && !QFileInfo(path).fileName().contains(QLatin1Char('.')) && ofn_.lpstrDefExt &&
        *ofn_.lpstrDefExt) {
        const QString withExtension = path + QLatin1Char('.') + toQt(ofn_.lpstrDefExt);
        if (QFileInfo::exists(withExtension)) {
            path = withExtension;
            relative += std::string(".") + ofn_.lpstrDefExt;
        }
    }
    QFileInfo target(path);
    const std::string shown = fromQt(QDir::toNativeSeparators(path));
    if (!target.exists())
        return refuse(shown + "\nFile not found.\nCheck the file name and try again.");
    if (!target.isFile())
        return refuse(shown + "\nis not a file.\nChoose a file.");
    if (!target.isReadable())
        return refuse(shown + "\ncannot be read.\nChoose a file you may read.");
    choose(typed, path, relative);
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME *ofn) {
    return kv::commdlg::runFileDialog(ofn, ofn ? new OpenFileDialog(*ofn) : nullptr, "Open");
}
