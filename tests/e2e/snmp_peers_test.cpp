// The test peers that every end-to-end test leans on: the agent answers with the known
// system values and lets "private" write them, the trap sink logs each trap as one line of
// the documented form, and runCommand ends what runs too long.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Agent;
using kvtest::runCommand;
using kvtest::TestDirs;
using kvtest::TrapSink;
using namespace std::chrono_literals;

TEST(SnmpPeers, AgentAnswersWithTheKnownValuesAndPrivateWritesThem)
{
    // Each test makes its own TestDirs and Agent, so the write to sysLocation below cannot reach
    // another test's agent.
    TestDirs dirs;
    Agent agent(dirs);
    // Reads sysContact.0, sysName.0 and sysLocation.0 in that order. With -Oqv snmpget prints the
    // value alone, so the output is three quoted lines and their order follows the arguments.
    const auto get = [&](const std::string &community) {
        return runCommand({"snmpget", "-v1", "-c", community, "-Oqv", agent.endpoint(), "1.3.6.1.2.1.1.4.0",
                           "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"});
    };
    const auto before = get("public");
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.out, std::string("\"") + Agent::sysContact + "\"\n\"" + Agent::sysName + "\"\n\"" +
                              Agent::sysLocation + "\"");

    // -r 0 turns retries off, so if the agent stays silent the command gives up after one
    // time-out. Any non-zero status counts as refused.
    EXPECT_NE(runCommand({"snmpset", "-v1", "-c", "public", "-r", "0", agent.endpoint(), "1.3.6.1.2.1.1.6.0", "s",
                          "Elsewhere"})
                  .status,
              0);
    EXPECT_EQ(runCommand({"snmpset", "-v1", "-c", "private", agent.endpoint(), "1.3.6.1.2.1.1.6.0", "s", "Elsewhere"})
                  .status,
              0);
    EXPECT_NE(get("public").out.find("\"Elsewhere\""), std::string::npos);
}

TEST(SnmpPeers, TrapSinkLogsEachTrapAsOneLine)
{
    TestDirs dirs;
    TrapSink sink(dirs);
    const std::string target = "127.0.0.1:" + std::to_string(sink.port());
    // After the target come the enterprise, the agent address, generic 6 (enterpriseSpecific),
    // specific 17, the uptime and one binding.
    ASSERT_EQ(runCommand({"snmptrap", "-v1", "-c", "public", target, "1.3.6.1.4.1.99999", "127.0.0.1", "6", "17",
                          "12345", "1.3.6.1.4.1.99999.1", "s", "Alarm text"})
                  .status,
              0);
    // Waiting for the first trap before sending the second fixes their order in the log, which the
    // indexes below rely on.
    ASSERT_TRUE(sink.waitFor("uptime=12345"));
    ASSERT_EQ(runCommand({"snmptrap", "-v2c", "-c", "public", target, "4321", "1.3.6.1.6.3.1.1.5.1"}).status, 0);
    ASSERT_TRUE(sink.waitFor("TRAP2 "));

    const auto traps = sink.traps();
    ASSERT_EQ(traps.size(), 2u) << sink.log();
    EXPECT_EQ(traps[0], "TRAP1 community=public enterprise=.1.3.6.1.4.1.99999 agent=127.0.0.1 generic=6 "
                        "specific=.17 uptime=12345 bindings=.1.3.6.1.4.1.99999.1 = STRING: \"Alarm text\"");
    // A v2c trap carries its uptime and trap identity as the first two bindings, joined here by
    // "|". 4321 hundredths of a second read as 0:00:43.21.
    EXPECT_EQ(traps[1], "TRAP2 community=public bindings=.1.3.6.1.2.1.1.3.0 = Timeticks: (4321) 0:00:43.21|"
                        ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.6.3.1.1.5.1");
}

TEST(SnmpPeers, RunCommandGivesOutputAndStatusAndEndsWhatRunsTooLong)
{
    const auto echo = runCommand({"sh", "-c", "echo one; echo two; exit 3"});
    EXPECT_EQ(echo.status, 3);
    EXPECT_EQ(echo.out, "one\ntwo");

    const auto start = std::chrono::steady_clock::now();
    // The 5 s bound leaves room for a slow machine yet stays under the 10 s sleep, so passing it
    // proves the command was cut short.
    EXPECT_EQ(runCommand({"sleep", "10"}, 300ms).status, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace
