// The names files as the walk tool and the trap receiver read them, and the loader child's
// time limit.
#include "mib/module_loader_process.h"
#include "mib/names/mib_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace kv::mib;

MibNames fixture()
{
    return MibNames(NameTable{
        {{1, 3, 6, 1, 2, 1, 2}, "IF-MIB::interfaces"},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}, "IF-MIB::ifDescr"},
        {{1, 3, 6, 1, 4, 1, 2021, 4, 5}, "UCD-SNMP-MIB::memTotalReal"},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 3}, "IF-MIB::linkDown"},
    });
}

TEST(MibNames, TheLongestNamedPrefixIsFollowedByTheNumbersLeft)
{
    const MibNames names = fixture();
    const struct {
        const char *dotted;
        const char *shown;
    } cases[] = {
        {"1.3.6.1.4.1.2021.4.5.0", "UCD-SNMP-MIB::memTotalReal.0"},
        {"1.3.6.1.2.1.2.2.1.2.12", "IF-MIB::ifDescr.12"},
        {"1.3.6.1.2.1.2.2.1.22.1", "IF-MIB::interfaces.2.1.22.1"}, // ifSpecific is not named here
        {"1.3.6.1.2.1.2", "IF-MIB::interfaces"},
        {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0"}, // no module names it
        {"1.3.6.1.4.1.20210", "1.3.6.1.4.1.20210"}, // a prefix of digits is no prefix of numbers
        {"not an identifier", "not an identifier"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names.identifierText(c.dotted), c.shown) << c.dotted;
    EXPECT_EQ(names.exactName("1.3.6.1.6.3.1.1.5.3"), "IF-MIB::linkDown");
    EXPECT_EQ(names.exactName("1.3.6.1.6.3.1.1.5.3.0"), std::nullopt);
}

TEST(MibNames, AFileIsReadPassingOverLinesThatAreNoNamesAndWrittenSortedByNumber)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv_mib_names_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / kNamesFileName).string();
    std::ofstream(path) << "1.3.6.1.2.1.10 SNMPv2-SMI::transmission\n"
                           "1.3.6.1.2.1.2 IF-MIB::interfaces\r\n"
                           "garbage line\n"
                           "1.3..6 BAD::name\n"
                           "1.3.6.1.2.1.9\n";
    const NameTable names = readNamesFile(path);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(writeNamesFile(path, names));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 2 before 10: by number, not by text.
    EXPECT_EQ(text, "1.3.6.1.2.1.2 IF-MIB::interfaces\n1.3.6.1.2.1.10 SNMPv2-SMI::transmission\n");
    std::filesystem::remove_all(dir);
}

TEST(ModuleLoader, AModuleThatKeepsTheLoaderBeyondItsTimeIsRefused)
{
    const LoadOutcome outcome = runLoader("/usr/share/snmp/mibs/UCD-SNMP-MIB.txt", "/usr/share/snmp/mibs",
                                          std::chrono::milliseconds(1));
    EXPECT_EQ(outcome.status, LoadOutcome::Status::TimedOut);
    EXPECT_NE(outcome.failure.find("still reading"), std::string::npos) << outcome.failure;
}

} // namespace
