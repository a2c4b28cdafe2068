// The steps every offscreen demo driver takes: its command line, the demo database put into a
// fresh Windows directory, the boxes a program shows, the screenshot, the ending through Exit.
#pragma once

#include "tests/client/kv_driver.h"

#include <filesystem>
#include <functional>
#include <string>

namespace kvdemo {

using kvtest::json;
using kvtest::Program;
using kvtest::readFile;
using kvtest::TestDirs;

// What a demo does between its command line and its exit code: it gets the paths of the demo
// database and of the screenshot, and gives the exit code of the program it ended.
using Demo = std::function<int(const std::string &iniPath, const std::string &screenshotPath)>;

// The main of a demo driver: "<driver> <KV_WSNMP.INI> <screenshot.png>", exit code 2 for
// another command line, 1 (the reason on standard error) when a step of the demo failed.
int runDemo(int argc, char **argv, const std::string &driverName, const Demo &demo);

// The demo database; throws when it cannot be read.
std::string readDemoDatabase(const std::string &iniPath);
// Writes the demo database as the local database of the directories.
void installDemoDatabase(const TestDirs &dirs, const std::string &iniPath);

// Throws, saying what it says, when the program shows a message box.
void failIfBoxShown(Program &program);
// Polls until the program shows no dialog, message box or file dialog beside its windows.
bool waitOnlyWindows(Program &program);
// Writes a screenshot of the window and says where, naming it "the <what>".
void saveScreenshot(Program &program, int hwnd, const std::string &path, const std::string &what);
// The label a dialog shows beside a field (a Static left of it, on its row, its mnemonic mark
// left out), or "field <id>" when it has none. `controls` are the dialog's, as listed.
std::string labelOf(const std::vector<json> &controls, const json &field);
// Ends the program through its Exit item; its exit code. Throws when it does not end.
int exitProgram(Program &program);

} // namespace kvdemo
