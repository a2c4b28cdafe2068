// The offscreen demo of kv_wsnmp, the database editor: opens the Entities section of the demo
// database, adds an agent with Update, reopens the section to show it listed in its place,
// writes a screenshot of the dialog, lists the SNMPv3 users of the Users section and exits.
//
// Usage: kv_wsnmp_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/programs/demo_driver.h"

#include <iostream>

using namespace kvdemo;

namespace {

constexpr int kMenuEntities = 40003;
constexpr int kMenuUsers = 40013;
constexpr int kEntryList = 1005;
constexpr int kEntryName = 1003;
constexpr int kEntryValue = 1002;
constexpr int kUpdate = 4;
constexpr int kCancel = 2;

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program editor("kv_wsnmp", dirs);
    const int mainWindow = editor.mainWindow("KV_WSNMP");

    int dialog = editor.openDialog(mainWindow, kMenuEntities, "Entities");
    editor.type(dialog, kEntryName, "backup-agent");
    editor.type(dialog, kEntryValue, "127.0.0.1,16171,300,0,v2c");
    editor.click(dialog, kUpdate);
    auto question = editor.waitMessageBox();
    if (!question)
        throw std::runtime_error("Update asked nothing");
    std::cout << "kv_wsnmp asks: " << (*question)["title"].get<std::string>() << ": "
              << (*question)["text"].get<std::string>() << "  (answered Yes)\n";
    editor.answer(*question, "Yes");
    if (!waitOnlyWindows(editor))
        throw std::runtime_error("the dialog stayed open after the update");

    dialog = editor.openDialog(mainWindow, kMenuEntities, "Entities");
    std::cout << "Entities listed at the next opening:\n";
    const json list = *editor.control(dialog, kEntryList);
    for (const json &name : list["items"])
        std::cout << "  " << name.get<std::string>() << "\n";
    saveScreenshot(editor, dialog, screenshotPath, "dialog");
    editor.click(dialog, kCancel);
    if (!waitOnlyWindows(editor))
        throw std::runtime_error("the Entities dialog stayed open after Cancel");

    // Names only: a Users value holds passphrases, which have no place on a terminal.
    dialog = editor.openDialog(mainWindow, kMenuUsers, "Users");
    if (!editor.waitControl(dialog, kEntryList, [](const json &c) { return !c["items"].empty(); }))
        throw std::runtime_error("the Users section lists no user");
    std::cout << "SNMPv3 users (Edit > Users...):\n";
    const json users = *editor.control(dialog, kEntryList);
    for (const json &name : users["items"])
        std::cout << "  " << name.get<std::string>() << "\n";
    editor.click(dialog, kCancel);
    if (!waitOnlyWindows(editor))
        throw std::runtime_error("the Users dialog stayed open after Cancel");
    return exitProgram(editor);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_wsnmp_demo_driver", run);
}
