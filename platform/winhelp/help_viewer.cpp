// The kit's help viewer: WinHelp opens one top-level window of class KV_HELP that shows the
// bundled HTML pages of the help folder (help/ of the kit's shared files) in a text browser.
// A later WinHelp call reuses the window; HELP_QUIT closes it.
#include "platform/windows.h"
#include "platform/user/qt_bridge.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cctype>
#include <string>

namespace {

constexpr char viewerClass[] = "KV_HELP";
constexpr char viewerTitle[] = "Kovrane WinSNMP Help";
// The help set of the kit; the pages stand in for the topics of this file.
constexpr char kitHelpFile[] = "KV_WSNMP.HLP";
// The kit's own icon (its database editor's, named for the kit), below the shared files.
constexpr char kViewerIcon[] = "icons/kv_wsnmp.png";

// The row above the page: Back, Forward and the title of the page shown.
constexpr int kBackButton = 1;
constexpr int kForwardButton = 2;
constexpr int kPageTitle = 3;
constexpr int kRowHeight = 32;
constexpr int kButtonWidth = 80;
constexpr int kMargin = 4;

HWND viewer = 0;
QPointer<QTextBrowser> browser;

QString helpDirectory()
{
    return QDir(QString::fromStdString(kv::kernel::shareDirectory())).filePath("help");
}

bool isKitHelpFile(LPCSTR helpFile)
{
    if (!helpFile)
        return false;
    std::string name = helpFile;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.size() != sizeof kitHelpFile - 1)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != kitHelpFile[i])
            return false;
    }
    return true;
}

// A name of letters, digits, '_' and '-' only, folded to lower case; empty when it is not one.
std::string plainName(std::string name)
{
    if (name.empty() || name.size() > 64)
        return {};
    for (char &c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '-')
            return {};
        c = static_cast<char>(std::tolower(u));
    }
    return name;
}

// The page a key names, and the section of it after a '#' ("walk#walking"). Plain names only,
// so that a key never reaches a file outside the help folder. Upper case is folded ("KV_GET"
// and "kv_get" are one page); a trailing ".html" may be given. The page is empty when the key
// names none.
struct Topic {
    std::string page;
    std::string section;
};
Topic topicForKey(const char *key)
{
    if (!key)
        return {};
    std::string name = key;
    std::string section;
    if (const size_t hash = name.find('#'); hash != std::string::npos) {
        section = plainName(name.substr(hash + 1));
        if (section.empty())
            return {};
        name.erase(hash);
    }
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
        name.erase(name.size() - 5);
    name = plainName(name);
    return name.empty() ? Topic{} : Topic{.page = name + ".html", .section = section};
}

LRESULT viewerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && hwnd == viewer) {
        viewer = 0;
        browser = nullptr;
        return 0;
    }
    if (message == WM_COMMAND && browser) {
        if (LOWORD(wParam) == kBackButton)
            browser->backward();
        else if (LOWORD(wParam) == kForwardButton)
            browser->forward();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Back and Forward are enabled while the history has a page that way; the title line names
// the page shown.
void followHistory()
{
    if (!viewer || !browser)
        return;
    EnableWindow(GetDlgItem(viewer, kBackButton), browser->isBackwardAvailable());
    EnableWindow(GetDlgItem(viewer, kForwardButton), browser->isForwardAvailable());
    const QString title = browser->documentTitle();
    SetWindowText(GetDlgItem(viewer, kPageTitle), title.toLocal8Bit().constData());
}

void createHistoryRow(HINSTANCE instance)
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON;
    CreateWindow("BUTTON", "<< &Back", button, kMargin, kMargin, kButtonWidth, kRowHeight - 2 * kMargin, viewer,
                 static_cast<HMENU>(kBackButton), instance, nullptr);
    CreateWindow("BUTTON", "&Forward >>", button, 2 * kMargin + kButtonWidth, kMargin, kButtonWidth,
                 kRowHeight - 2 * kMargin, viewer,
                 static_cast<HMENU>(kForwardButton), instance, nullptr);
    const int titleLeft = 4 * kMargin + 2 * kButtonWidth;
    CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, titleLeft, 2 * kMargin, 640 - titleLeft,
                 kRowHeight - 3 * kMargin, viewer, static_cast<HMENU>(kPageTitle),
                 instance, nullptr);
}

// The viewer is a Qt window (a text browser filling it) that the windowing layer adopts as
// a window of class KV_HELP: listed, closed and destroyed like any other top-level window.
bool openViewer()
{
    if (viewer && IsWindow(viewer) && browser)
        return true;
    auto *frame = new QWidget;
    frame->setWindowTitle(QString::fromLatin1(viewerTitle));
    frame->setWindowIcon(QIcon(QDir(QString::fromStdString(kv::kernel::shareDirectory())).filePath(kViewerIcon)));
    frame->resize(640, 480);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, kRowHeight, 0, 0);
    browser = new QTextBrowser(frame);
    browser->setSearchPaths({helpDirectory()});
    // A link out of the help folder goes to the desktop's own browser.
    browser->setOpenExternalLinks(true);
    layout->addWidget(browser);
    viewer = kv::user::adoptWidget(frame, viewerClass, 0, viewerProc);
    if (!viewer) {
        delete frame;
        browser = nullptr;
        return false;
    }
    createHistoryRow(0);
    QObject::connect(browser, &QTextBrowser::historyChanged, followHistory);
    return true;
}

void showPage(const Topic &topic, const char *asked)
{
    const QString path = QDir(helpDirectory()).filePath(QString::fromStdString(topic.page));
    if (!topic.page.empty() && QFileInfo(path).isFile()) {
        QUrl url = QUrl::fromLocalFile(path);
        if (!topic.section.empty())
            url.setFragment(QString::fromStdString(topic.section));
        browser->setSource(url);
    } else {
        const QString topic = QString::fromLocal8Bit(asked ? asked : "").toHtmlEscaped();
        browser->setHtml(QStringLiteral("<title>Topic not found</title><h1>Topic not found</h1>"
                                        "<p>The help has no page for \"%1\".</p>"
                                        "<p><a href=\"contents.html\">Go to the contents</a></p>")
                             .arg(topic));
        followHistory();
    }
    ShowWindow(viewer, SW_SHOWNORMAL);
    SetActiveWindow(viewer);
}

} // namespace

BOOL WinHelp(HWND, LPCSTR helpFile, UINT command, std::uintptr_t data)
{
    if (command == HELP_QUIT) {
        if (viewer)
            DestroyWindow(viewer);
        return TRUE;
    }
    if (!isKitHelpFile(helpFile))
        return FALSE;

    Topic topic;
    std::string asked;
    switch (command) {
    case HELP_CONTENTS:
        topic.page = "contents.html";
        asked = "contents";
        break;
    case HELP_HELPONHELP:
        topic.page = "usinghelp.html";
        asked = "using help";
        break;
    case HELP_KEY:
        asked = data ? reinterpret_cast<const char *>(data) : "";
        topic = topicForKey(asked.c_str());
        break;
    case HELP_CONTEXT:
        asked = "context " + std::to_string(data);
        topic.page = "context" + std::to_string(data) + ".html";
        break;
    default:
        return FALSE;
    }
    if (!openViewer())
        return FALSE;
    showPage(topic, asked.c_str());
    return TRUE;
}
