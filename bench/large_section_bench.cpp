// Opening kv_get's Object Selection dialog on a local database of 20,000 and of 200,000
// "Entities" entries, in shuffled order: the time from the menu command until the dialog is
// shown (or, past a list's 65,535 entries, until the box that says how many were left out),
// beside a plain line parser reading the same file's key names in the same run, and their
// ratio. Targets: under 0.5 s for 20,000 entries and under 3 s for 200,000.
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <strings.h>
#include <unordered_set>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAddressCommand = 112;
constexpr int kAgentCombo = 1006;
constexpr int kListCapacity = 65535;

struct Size {
    int entries;
    double targetSeconds;
};
constexpr Size kSizes[] = {{.entries = 20000, .targetSeconds = 0.5}, {.entries = 200000, .targetSeconds = 3.0}};

std::string database(int entries)
{
    std::vector<int> order(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::ostringstream out;
    out << "[Entities]\n";
    for (int i : order)
        out << "Agent-" << i << "=127.0.0.1,161\n";
    out << "[Contexts]\npublic=\n[MIB Variables]\nsysDescr=1.3.6.1.2.1.1.1.0\n"
        << "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" << freeUdpPort() << "\n";
    return out.str();
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The peer side: read the file and list the section's key names once each, sorted as the list
// shows them, with nothing but the standard library.
double plainParserSeconds(const std::filesystem::path &file, std::size_t &keyCount)
{
    const auto started = Clock::now();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inSection = false;
    std::unordered_set<std::string> seen;
    std::vector<std::string> keys;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inSection = strcasecmp(line.c_str(), "[Entities]") == 0;
        } else if (inSection) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            std::string key = line.substr(0, equals);
            std::string folded = key;
            std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
            if (seen.insert(folded).second)
                keys.push_back(std::move(key));
        }
    }
    std::stable_sort(keys.begin(), keys.end(), [](const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    keyCount = keys.size();
    return secondsSince(started);
}

std::optional<json> shown(Program &tool, const std::string &kind, const std::string &title)
{
    for (const json &w : tool.windows())
        if (w["kind"] == kind && w["title"] == title && w["visible"] == true)
            return w;
    return std::nullopt;
}

} // namespace

int main()
{
    bool met = true;
    for (const Size &size : kSizes) {
        TestDirs dirs;
        dirs.writeWinFile("KV_WSNMP.INI", database(size.entries));
        Program tool("kv_get", dirs);
        const std::optional<json> main =
            tool.waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["kind"] == "window"; });
        if (!main) {
            std::cerr << "kv_get showed no main window\n";
            return 1;
        }

        const auto started = Clock::now();
        tool.act({{"op", "menucommand"}, {"hwnd", (*main)["hwnd"]}, {"id", kAddressCommand}});
        const bool cut = size.entries > kListCapacity;
        std::optional<json> opened;
        while (!opened && secondsSince(started) < 60)
            opened = cut ? shown(tool, "msgbox", "KV_GET") : shown(tool, "dialog", "Object Selection");
        const double openSeconds = secondsSince(started);
        if (!opened) {
            std::cerr << "the dialog did not open within 60 s\n";
            return 1;
        }
        if (cut)
            tool.act({{"op", "answer"}, {"hwnd", (*opened)["hwnd"]}, {"button", "OK"}});
        const std::optional<json> dialog = tool.waitWindowTitled("Object Selection");
        const std::optional<json> agents = dialog ? tool.control((*dialog)["hwnd"], kAgentCombo) : std::nullopt;
        const std::size_t listed = agents ? (*agents)["items"].size() : 0;

        std::size_t keyCount = 0;
        const double plainSeconds = plainParserSeconds(dirs.windir() / "KV_WSNMP.INI", keyCount);
        const bool sizeMet = openSeconds < size.targetSeconds &&
                             listed == std::min<std::size_t>(keyCount, kListCapacity);
        met = met && sizeMet;
        std::cout << size.entries << " entries: dialog open in " << openSeconds << " s (target "
                  << size.targetSeconds << " s), " << listed << " listed; plain line parser "
                  << plainSeconds << " s for " << keyCount << " keys; ratio " << openSeconds / plainSeconds
                  << (sizeMet ? "" : "  MISSED") << "\n";
    }
    std::cout << (met ? "targets met\n" : "TARGETS MISSED\n");
    return met ? 0 : 1;
}
