// The offscreen demo of kv_wsnmp, the database editor: opens the Entities section of the demo
// database, adds an agent with Update, reopens the section to show it listed in its place,
// writes a screenshot of the dialog and exits.
//
// Usage: kv_wsnmp_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuEntities = 40003;
constexpr int kMenuExit = 40011;
constexpr int kEntryList = 1005;
constexpr int kEntryName = 1003;
constexpr int kEntryValue = 1002;
constexpr int kCancel = 2;
constexpr int kUpdate = 4;

int openEntities(Program &editor, int mainWindow)
{
    editor.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuEntities}});
    auto dialog = editor.waitWindowTitled("Entities");
    if (!dialog)
        throw std::runtime_error("the Entities dialog did not open");
    return (*dialog)["hwnd"];
}

bool dialogGone(Program &editor)
{
    return waitUntil([&] {
        for (const json &w : editor.windows())
            if (w["kind"] != "window")
                return false;
        return true;
    });
}

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    std::ifstream ini(iniPath);
    if (!ini)
        throw std::runtime_error("cannot read " + iniPath);
    std::stringstream contents;
    contents << ini.rdbuf();
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", contents.str());

    Program editor("kv_wsnmp", dirs);
    auto main = editor.waitWindow([](const json &w) { return w["class"] == "KV_WSNMP" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_wsnmp showed no main window");
    const int mainWindow = (*main)["hwnd"];

    int dialog = openEntities(editor, mainWindow);
    editor.act({{"op", "type"}, {"hwnd", dialog}, {"id", kEntryName}, {"text", "backup-agent"}});
    editor.act({{"op", "type"}, {"hwnd", dialog}, {"id", kEntryValue}, {"text", "127.0.0.1,16171,300,0,v2c"}});
    editor.act({{"op", "click"}, {"hwnd", dialog}, {"id", kUpdate}});
    auto question = editor.waitMessageBox();
    if (!question)
        throw std::runtime_error("Update asked nothing");
    std::cout << "kv_wsnmp asks: " << (*question)["title"].get<std::string>() << ": "
              << (*question)["text"].get<std::string>() << "  (answered Yes)\n";
    editor.act({{"op", "answer"}, {"hwnd", (*question)["hwnd"]}, {"button", "Yes"}});
    if (!dialogGone(editor))
        throw std::runtime_error("the dialog stayed open after the update");

    dialog = openEntities(editor, mainWindow);
    std::cout << "Entities listed at the next opening:\n";
    const json list = *editor.control(dialog, kEntryList);
    for (const json &name : list["items"])
        std::cout << "  " << name.get<std::string>() << "\n";
    editor.act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
    std::cout << "Screenshot of the dialog: " << screenshotPath << "\n";
    editor.act({{"op", "click"}, {"hwnd", dialog}, {"id", kCancel}});
    dialogGone(editor);

    editor.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = editor.waitExit();
    if (!code)
        throw std::runtime_error("kv_wsnmp did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_wsnmp_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_wsnmp_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
