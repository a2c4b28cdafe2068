#include "platform/user/qt_platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace kv::user {

namespace {

// A message Qt gave while the platform opened; the context's texts are Qt's static ones.
struct HeldMessage {
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

struct Opening {
    std::string programName;
    bool showsNothing = false;
    std::vector<std::string> arguments; // as the program was started, for a start offscreen
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
};
Opening *opening = nullptr;

const char *environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

[[noreturn]] void noPlatform()
{
    if (opening->showsNothing && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        // Started anew rather than going on: Qt cannot try another platform once one failed.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char *> argv;
        for (std::string &argument : opening->arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
    }
    std::fprintf(stderr,
                 "%s: no display could be opened (DISPLAY=%s, WAYLAND_DISPLAY=%s, QT_QPA_PLATFORM=%s); "
                 "to run it without one, start it with QT_QPA_PLATFORM=offscreen\n",
                 opening->programName.c_str(), environmentText("DISPLAY"), environmentText("WAYLAND_DISPLAY"),
                 environmentText("QT_QPA_PLATFORM"));
    std::_Exit(1);
}

// Qt ends a failed platform with a fatal message; everything it says before is held, so that a
// failure is said in one line and a success passes the messages on as they came.
void holdWhileOpening(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        noPlatform();
    opening->held.push_back({.type = type,
                             .file = context.file,
                             .line = context.line,
                             .function = context.function,
                             .category = context.category,
                             .text = text});
}

} // namespace

std::unique_ptr<QApplication> openApplication(int &argc, char **argv, const char *programName, bool showsNothing)
{
    Opening state{.programName = programName ? programName : "",
                  .showsNothing = showsNothing,
                  .arguments = std::vector<std::string>(argv, argv + argc),
                  .held = {}};
    opening = &state;
    state.previous = qInstallMessageHandler(holdWhileOpening);
    // A window's menu bar stays in its frame, where its messages and the automation channel
    // work on it, never handed to a desktop's global menu; asking the desktop for one would also
    // open a D-Bus connection at every start.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(state.previous);
    opening = nullptr;
    for (const HeldMessage &message : state.held)
        qt_message_output(message.type,
                          QMessageLogContext(message.file, message.line, message.function, message.category),
                          message.text);
    return application;
}

} // namespace kv::user
