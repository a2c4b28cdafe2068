// The entry of every program: Qt first, then the module's resources, the automation
// channel when asked for, and WinMain with the Win16 arguments.
#include "platform/user/program.h"

#include "platform/automation/automation.h"
#include "platform/user/input_events.h"

#include <QApplication>

#include <string>

int KvProgramMain(int argc, char **argv, LPCSTR moduleName, const KvModuleResources &resources, WinMainProc winMain) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(moduleName ? moduleName : ""));
    // Windows end when their procedures destroy them, never because the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);
    kv::user::installInputEvents();
    HINSTANCE instance = KvRegisterModule(moduleName, resources);
    // The command line as WinMain saw it: the arguments after the program name, blank-separated.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    kv::automation::startFromEnvironment();
    int code = winMain(instance, 0, commandLine.data(), SW_SHOWNORMAL);
    kv::automation::stop();
    return code;
}
