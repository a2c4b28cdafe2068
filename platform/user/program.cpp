// The entry of every program: the command line first (before anything could open a window),
// then Qt's platform (a program that cannot open one ends there, saying so), the start-up
// notices, the module's resources, the automation channel when asked for, and WinMain with
// the Win16 arguments.
#include "platform/user/program.h"

#include "platform/automation/automation.h"
#include "platform/user/command_line.h"
#include "platform/user/input_events.h"
#include "platform/user/kit_look.h"
#include "platform/user/kit_programs.h"
#include "platform/user/qt_platform.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::vector<std::string> &startupNotices() {
    static auto &notices = *new std::vector<std::string>;
    return notices;
}

void sayStartupNotices(const char *name) {
    startupNotices() = kv::kernel::localDatabaseNotices();
    if (std::getenv(kStartedByProgramVariable))
        return;
    for (const std::string &notice : startupNotices())
        std::fprintf(stderr, "%s: %s\n", name ? name : "", notice.c_str());
}

} // namespace

const std::vector<std::string> &KvStartupNotices() { return startupNotices(); }

int KvProgramMain(int argc, char **argv, LPCSTR moduleName, const KvModuleResources &resources, WinMainProc winMain) {
    if (auto exitCode = kv::user::handleCommandLine(argc, argv, moduleName))
        return *exitCode;
    const kv::user::KitProgram *program = kv::user::findKitProgram(moduleName);
    const char *name = program ? program->executable : moduleName;
    // The helper, which the programs start themselves, has no window for anyone to see.
    const bool showsNothing = program && !program->operatorStarts;
    const auto app = kv::user::openApplication(argc, argv, name, showsNothing);
    sayStartupNotices(name);
    QApplication::setApplicationName(QString::fromLatin1(moduleName ? moduleName : ""));
    // Menus, the help viewer and every control in the kit's one family.
    QApplication::setFont(kv::user::kitFont());
    // Windows end when their procedures destroy them, never because the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);
    kv::user::installInputEvents();
    HINSTANCE instance = KvRegisterModule(moduleName, resources);
    // The programs take no arguments (handleCommandLine refused any), so WinMain's command
    // line is empty.
    char commandLine[] = "";
    kv::automation::startFromEnvironment();
    int code = winMain(instance, 0, commandLine, SW_SHOWNORMAL);
    kv::automation::stop();
    return code;
}
