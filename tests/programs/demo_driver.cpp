// The steps every offscreen demo driver takes, so that each driver holds only its program's own.
#include "tests/programs/demo_driver.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace kvdemo {

// The steps report failure by throwing, and this is where those exceptions become exit code 1.
// Otherwise the demo's own result is passed on, which is the exit code of the program it ran.
int runDemo(int argc, char **argv, const std::string &driverName, const Demo &demo)
{
    if (argc != 3) {
        std::cerr << "usage: " << driverName << " <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return demo(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << driverName << ": " << e.what() << "\n";
        return 1;
    }
}

std::string readDemoDatabase(const std::string &iniPath)
{
    // Binary mode keeps the bytes and line ends as they are in the file.
    std::ifstream ini(iniPath, std::ios::binary);
    if (!ini)
        throw std::runtime_error("cannot read " + iniPath);
    std::stringstream contents;
    contents << ini.rdbuf();
    return contents.str();
}

void installDemoDatabase(const TestDirs &dirs, const std::string &iniPath)
{
    dirs.writeWinFile("KV_WSNMP.INI", readDemoDatabase(iniPath));
}

void failIfBoxShown(Program &program)
{
    // The first box ends the loop by throwing, so later boxes are not reported.
    for (const json &box : program.messageBoxes())
        throw std::runtime_error(program.name() + " says: " + box["title"].get<std::string>() + ": " +
                                 box["text"].get<std::string>());
}

// A timeout gives false rather than an exception, so the caller can first ask failIfBoxShown for
// the reason.
bool waitOnlyWindows(Program &program)
{
    // A program with no windows at all also passes.
    return kvtest::waitUntil([&] {
        for (const json &w : program.windows())
            if (w["kind"] != "window")
                return false;
        return true;
    });
}

void saveScreenshot(Program &program, int hwnd, const std::string &path, const std::string &what)
{
    program.act({{"op", "screenshot"}, {"hwnd", hwnd}, {"path", path}});
    std::cout << "Screenshot of the " << what << ": " << path << "\n";
}

int exitProgram(Program &program)
{
    auto code = program.exitThroughMenu();
    // Tests whether there is an exit code, not its value: an exit code of 0 is returned like any
    // other.
    if (!code)
        throw std::runtime_error(program.name() + " did not exit");
    return *code;
}

std::string labelOf(const std::vector<json> &controls, const json &field)
{
    const int top = field["y"], bottom = top + field["h"].get<int>();
    const json *nearest = nullptr;
    for (const json &c : controls) {
        if (c["class"] != "Static" || !c.contains("text") || c["text"].get<std::string>().empty())
            continue;
        const int right = c["x"].get<int>() + c["w"].get<int>();
        const int labelTop = c["y"], labelBottom = labelTop + c["h"].get<int>();
        if (right > field["x"].get<int>() || labelBottom <= top || labelTop >= bottom)
            continue;
        if (!nearest || c["x"].get<int>() > (*nearest)["x"].get<int>())
            nearest = &c;
    }
    if (!nearest)
        return "field " + std::to_string(field["id"].get<int>());
    std::string label;
    const std::string text = (*nearest)["text"];
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '&' || (i + 1 < text.size() && text[i + 1] == '&' && ++i))
            label += text[i];
    return label;
}

} // namespace kvdemo
