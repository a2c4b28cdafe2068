// What the first ./demo.sh builds: the demo's target, read from the build graph of a freshly
// configured tree, holds the program, the helper and the demo's driver, and no test or
// benchmark (./test.sh builds those).
#include "tests/install/install_test_support.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

// Parsing is told not to throw and gives a discarded value instead. A file that cannot be opened
// reads as empty and ends the same way, so both cases throw an error that names the path.
json readJson(const fs::path &path)
{
    std::ifstream file(path);
    const json parsed = json::parse(file, nullptr, false);
    if (parsed.is_discarded())
        throw std::runtime_error("not JSON: " + path.string());
    return parsed;
}

// Target name -> names of the targets it depends on directly, from CMake's file API.
class BuildGraph {
public:
    // Follows the reply from the index to the code model and from there to one file per target.
    // Those files name their dependencies by id, and an id may belong to a target not read yet, so
    // ids are collected first and turned into names once all targets are known.
    explicit BuildGraph(const fs::path &reply)
    {
        fs::path index;
        for (const auto &entry : fs::directory_iterator(reply))
            if (entry.path().filename().string().rfind("index-", 0) == 0)
                index = entry.path();
        if (index.empty())
            throw std::runtime_error("no file API reply in " + reply.string());
        fs::path codemodel;
        const json objects = readJson(index)["objects"];
        // The index gives file names relative to the reply directory, hence the join.
        for (const json &object : objects)
            if (object["kind"] == "codemodel")
                codemodel = reply / object["jsonFile"].get<std::string>();
        if (codemodel.empty())
            throw std::runtime_error("no code model in " + index.string() + ": " + objects.dump());
        std::map<std::string, std::string> nameOfId;
        std::map<std::string, std::vector<std::string>> dependencyIds;
        const json model = readJson(codemodel);
        // Only the first configuration is read; the test configures its tree with a single build
        // type.
        for (const json &target : model["configurations"][0]["targets"]) {
            const json details = readJson(reply / target["jsonFile"].get<std::string>());
            nameOfId[target["id"]] = target["name"];
            // A target without dependencies may lack the key, so an empty array stands in for it.
            for (const json &dependency : details.value("dependencies", json::array()))
                dependencyIds[target["name"]].push_back(dependency["id"]);
        }
        for (const auto &[name, ids] : dependencyIds)
            for (const std::string &id : ids)
                dependencies_[name].insert(nameOfId.at(id));
        // Indexing alone inserts an empty set for a target that has no dependencies. Without this,
        // has() would deny such a target and the at() in closure() would throw on reaching it.
        for (const auto &[id, name] : nameOfId)
            dependencies_[name];
    }

    bool has(const std::string &target) const { return dependencies_.count(target) != 0; }

    // Everything building the target builds, the target itself included.
    std::set<std::string> closure(const std::string &target) const
    {
        // Walks the graph with a list of targets still to visit. A target reached by two paths is
        // expanded only the first time, which also ends the walk if there is a cycle. An unknown
        // starting name throws from at(), so callers ask has() first.
        std::set<std::string> seen;
        std::vector<std::string> open = {target};
        while (!open.empty()) {
            const std::string next = open.back();
            open.pop_back();
            if (!seen.insert(next).second)
                continue;
            for (const std::string &dependency : dependencies_.at(next))
                open.push_back(dependency);
        }
        return seen;
    }

private:
    // Once constructed, every target is a key, and every name inside a set is a key as well.
    std::map<std::string, std::set<std::string>> dependencies_;
};

struct DemoCase {
    const char *program;
    std::vector<std::string> runs; // beside the program and the helper
};

const DemoCase kDemos[] = {
    {.program = "kv_get", .runs = {"kv_demo_driver"}},
    {.program = "kv_set", .runs = {"kv_set_demo_driver"}},
    {.program = "kv_poll", .runs = {"kv_poll_demo_driver"}},
    {.program = "kv_walk", .runs = {"kv_walk_demo_driver"}},
    {.program = "kv_state", .runs = {"kv_state_demo_driver", "kv_get"}},
    {.program = "kv_wsnmp", .runs = {"kv_wsnmp_demo_driver"}},
    {.program = "kv_traps", .runs = {"kv_traps_demo_driver"}},
    {.program = "kv_alert", .runs = {"kv_alert_demo_driver"}},
    {.program = "kv_mibload", .runs = {"kv_wsnmp"}},
};

TEST(DemoTargets, EachDemoBuildsWhatItRunsAndNoTestOrBenchmark)
{
    TestDirs dirs;
    const fs::path tree = dirs.root() / "build";
    fs::create_directories(tree / ".cmake/api/v1/query");
    // The empty file is the request: CMake looks for its name while configuring, so it must exist
    // before the run below or no code model is written.
    std::ofstream(tree / ".cmake/api/v1/query/codemodel-v2");
    const CapturedRun configure =
        runCaptured({KV_CMAKE_COMMAND, "-S", KV_SOURCE_DIR, "-B", tree.string(), "-DCMAKE_BUILD_TYPE=RelWithDebInfo"},
                    {{"PATH", "/usr/bin:/bin"}, {"HOME", dirs.root().string()}}, std::chrono::minutes(3));
    // Without a finished configure there may be no reply to read, so the test stops here and shows
    // CMake's output.
    ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
    const BuildGraph graph(tree / ".cmake/api/v1/reply");

    for (const DemoCase &demo : kDemos) {
        SCOPED_TRACE(demo.program);
        const std::string target = std::string("demo_") + demo.program;
        // For kv_get the target is demo_kv_get. A missing one ends the whole test, as closure()
        // would throw on it.
        ASSERT_TRUE(graph.has(target)) << "demo.sh builds " << target;
        const std::set<std::string> built = graph.closure(target);
        std::vector<std::string> needed = {demo.program, "kv_wsock"};
        needed.insert(needed.end(), demo.runs.begin(), demo.runs.end());
        for (const std::string &program : needed)
            EXPECT_EQ(built.count(program), 1u) << program;
        for (const std::string &name : built) {
            EXPECT_NE(name.rfind("test_", 0), 0u) << name;
            EXPECT_EQ(name.find("bench"), std::string::npos) << name;
            EXPECT_NE(name, "kv_all_programs");
        }
    }
}

} // namespace
