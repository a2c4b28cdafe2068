// The offscreen demo of kv_traps: starts it on the demo database (its trap port moved to a free
// loopback port) through its automation channel, turns its log on, opens the Trap Information
// dialog, sends three demo traps with snmptrap, prints what the dialog shows of the last one and
// the log, writes a screenshot of the dialog and exits the receiver.
//
// Usage: kv_traps_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuExit = 40003;
constexpr int kMenuLog = 40010;
constexpr int kMenuReceiveTraps = 40015;
constexpr int kTrapCount = 1033;

const struct {
    int id;
    const char *label;
} kFields[] = {
    {1005, "Request ID"},  {1033, "Trap Count"}, {1011, "Source"},     {1019, "Community"},
    {1014, "sysUpTime"},   {1032, "snmpTrapOID"}, {1034, "Trap name"}, {1030, "Enterprise"},
    {1031, "Enterprise name"}, {1028, "First variable"},
};

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    std::string ini = readFile(iniPath);
    if (ini.empty())
        throw std::runtime_error("cannot read " + iniPath);
    const int trapPort = freeUdpPort();
    ini = std::regex_replace(ini, std::regex("TrapPort=[0-9]*"), "TrapPort=" + std::to_string(trapPort));

    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", ini);
    Program receiver("kv_traps", dirs);
    auto main = receiver.waitWindow([](const json &w) { return w["class"] == "KV_TRAPS" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_traps showed no main window");
    const int mainWindow = (*main)["hwnd"];

    const std::filesystem::path logPath = dirs.work() / "demo.log";
    receiver.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuLog}});
    auto fileDialog = receiver.waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    if (!fileDialog)
        throw std::runtime_error("the log's save dialog did not open");
    receiver.act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    receiver.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuReceiveTraps}});
    auto found = receiver.waitWindowTitled("Trap Information");
    if (!found || !waitUntil([&] { return udpPortBound(trapPort); }))
        throw std::runtime_error("the Trap Information dialog or the trap port did not open");
    const int dialog = (*found)["hwnd"];

    const std::string target = "127.0.0.1:" + std::to_string(trapPort);
    const std::vector<std::vector<std::string>> traps = {
        {"snmptrap", "-Ln", "-v1", "-c", "public", target, "1.3.6.1.4.1.999", "127.0.0.1", "0", "0", ""},
        {"snmptrap", "-Ln", "-v2c", "-c", "public", target, "", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.2", "i", "2",
         "1.3.6.1.2.1.2.2.1.2.2", "s", "eth1"},
        {"snmptrap", "-Ln", "-v1", "-c", "public", target, "1.3.6.1.4.1.999", "127.0.0.1", "6", "1", "",
         "1.3.6.1.4.1.999.2.1", "s", "Disk almost full", "1.3.6.1.2.1.2.2.1.1.2", "i", "2"},
    };
    for (const auto &trap : traps)
        if (runCommand(trap).status != 0)
            throw std::runtime_error("snmptrap failed");
    bool shown = receiver.waitControls(dialog, [&](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kTrapCount)
                return c["text"] == std::to_string(traps.size());
        return false;
    });
    if (!shown)
        throw std::runtime_error("kv_traps did not show the demo traps");

    std::cout << "The last demo trap as kv_traps shows it:\n";
    for (const auto &field : kFields) {
        auto control = receiver.control(dialog, field.id);
        std::cout << "  " << field.label << std::string(17 - std::string(field.label).size(), ' ')
                  << (control ? (*control)["text"].get<std::string>() : "") << "\n";
    }
    receiver.act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
    std::cout << "Screenshot of the dialog: " << screenshotPath << "\n\nThe trap log:\n" << readFile(logPath) << "\n";

    receiver.act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    receiver.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = receiver.waitExit();
    if (!code)
        throw std::runtime_error("kv_traps did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_traps_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_traps_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
