// The offscreen demo of kv_traps: starts it on the demo database (its trap port moved to a free
// loopback port) through its automation channel, turns its log on, opens the Trap Information
// dialog, sends three demo traps with snmptrap, prints what the dialog shows of the last one and
// the log, writes a screenshot of the dialog and exits the receiver.
//
// Usage: kv_traps_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/programs/demo_driver.h"

#include <iostream>
#include <regex>

using namespace kvdemo;

namespace {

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

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    const int trapPort = kvtest::freeUdpPort();
    const std::string ini = std::regex_replace(readDemoDatabase(iniPath), std::regex("TrapPort=[0-9]*"),
                                               "TrapPort=" + std::to_string(trapPort));

    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", ini);
    Program receiver("kv_traps", dirs);
    const int mainWindow = receiver.mainWindow("KV_TRAPS");

    const std::filesystem::path logPath = dirs.work() / "demo.log";
    receiver.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuLog}});
    auto fileDialog = receiver.waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    if (!fileDialog)
        throw std::runtime_error("the log's save dialog did not open");
    receiver.act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    const int dialog = receiver.openDialog(mainWindow, kMenuReceiveTraps, "Trap Information");
    if (!kvtest::waitUntil([&] { return kvtest::udpPortBound(trapPort); }))
        throw std::runtime_error("the trap port did not open");

    const std::string target = "127.0.0.1:" + std::to_string(trapPort);
    const std::vector<std::vector<std::string>> traps = {
        {"snmptrap", "-Ln", "-v1", "-c", "public", target, "1.3.6.1.4.1.999", "127.0.0.1", "0", "0", ""},
        {"snmptrap", "-Ln", "-v2c", "-c", "public", target, "", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.2", "i", "2",
         "1.3.6.1.2.1.2.2.1.2.2", "s", "eth1"},
        {"snmptrap", "-Ln", "-v1", "-c", "public", target, "1.3.6.1.4.1.999", "127.0.0.1", "6", "1", "",
         "1.3.6.1.4.1.999.2.1", "s", "Disk almost full", "1.3.6.1.2.1.2.2.1.1.2", "i", "2"},
    };
    for (const auto &trap : traps)
        if (kvtest::runCommand(trap).status != 0)
            throw std::runtime_error("snmptrap failed");
    if (!receiver.waitControl(dialog, kTrapCount, [&](const json &c) { return c["text"] == std::to_string(traps.size()); }))
        throw std::runtime_error("kv_traps did not show the demo traps");

    std::cout << "The last demo trap as kv_traps shows it:\n";
    for (const auto &field : kFields)
        std::cout << "  " << field.label << std::string(17 - std::string(field.label).size(), ' ')
                  << receiver.text(dialog, field.id) << "\n";
    saveScreenshot(receiver, dialog, screenshotPath, "dialog");
    std::cout << "\nThe trap log:\n" << readFile(logPath) << "\n";
    return exitProgram(receiver);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_traps_demo_driver", run);
}
