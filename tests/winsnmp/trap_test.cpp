// Traps from snmptrap to a registered session, and an SNMPv1 trap sent to snmptrapd.
#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

using namespace winsnmp_test;

namespace {

// The names of sysUpTime.0, snmpTrapOID.0 and snmpTrapEnterprise.0. The first two open each
// notification in SNMPv2 form; the third carries the enterprise of a converted SNMPv1 trap.
const std::string kUpTime = "1.3.6.1.2.1.1.3.0";
const std::string kTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
const std::string kTrapEnterprise = "1.3.6.1.6.3.1.1.4.3.0";

// Gives each test a library that listens on a free trap port, with a session already registered
// for every trap. The tests send with the Net-SNMP command line tools and read the result back
// through the library.
class TrapReception : public ::testing::Test {
protected:
    void SetUp() override
    {
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(trapPort_, ""));
        library_.emplace(dirs_);
        // Untranslated mode makes the source of a trap come out as an address, which the tests
        // compare with 127.0.0.1.
        ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
        // The zeros and the null pointer leave source, destination, context and notification open,
        // so any trap matches.
        ASSERT_EQ(SnmpRegister(library_->session(), 0, 0, 0, nullptr, SNMPAPI_ON), SNMPAPI_SUCCESS);
    }

    std::vector<std::string> trapCommand(const std::vector<std::string> &arguments) const
    {
        std::vector<std::string> argv = {"snmptrap", "-Ln", arguments[0], "-c", "public",
                                         "127.0.0.1:" + std::to_string(trapPort_)};
        argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
        return argv;
    }

    // Sends the trap until the session is told of it (the trap port opens shortly after the
    // registration), and receives it.
    std::optional<Received> trapFromSnmptrap(const std::vector<std::string> &arguments)
    {
        // Notifications are counted from here, so the method can be called again in the same test.
        // Fifteen attempts of up to 400 ms each give the port about six seconds to open.
        const int before = library_->notifications();
        for (int attempt = 0; attempt < 15 && library_->notifications() == before; ++attempt) {
            // A trap is not acknowledged, so snmptrap exits with 0 even when nobody is listening.
            // The status shows only that the command ran; the notification is what ends the loop.
            EXPECT_EQ(kvtest::runCommand(trapCommand(arguments)).status, 0);
            library_->waitNotifications(before + 1, 400ms);
        }
        // Only the first trap is returned. The rest are taken out of the queue so that a later
        // receive in the test cannot mistake one for its own. If none came, the result is empty
        // and the caller's assertion fails.
        auto trap = receive(library_->session());
        while (receive(library_->session())) {
        } // a repeat sent while the first was on its way
        return trap;
    }

    int trapPort_ = kvtest::freeUdpPort();
    kvtest::TestDirs dirs_;
    std::optional<LibrarySession> library_;
};

void expectBinding(const Received &trap, std::size_t index, const std::string &name, smiUINT32 syntax,
                   const std::string &text)
{
    // Guards the accesses below. It returns from this function only, so the calling test goes on
    // with its next check.
    ASSERT_GT(trap.bindings.size(), index);
    EXPECT_EQ(trap.bindings[index].name, name) << "binding " << index + 1;
    EXPECT_EQ(trap.bindings[index].syntax, syntax) << "binding " << index + 1;
    EXPECT_EQ(trap.bindings[index].text, text) << "binding " << index + 1;
}

} // namespace

TEST_F(TrapReception, SnmpV1GenericTrapInSnmpV2Form)
{
    const auto trap = trapFromSnmptrap({"-v1", "1.3.6.1.4.1.999", "10.1.2.3", "0", "0", "4242",
                                        "1.3.6.1.4.1.999.1", "s", "hello"});
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->type, SNMP_PDU_TRAP);
    EXPECT_EQ(trap->source, "127.0.0.1");
    EXPECT_EQ(trap->community, "public");
    ASSERT_EQ(trap->bindings.size(), 4u);
    expectBinding(*trap, 0, kUpTime, SNMP_SYNTAX_TIMETICKS, "4242");
    // Generic number 0, coldStart, becomes the standard identifier that ends in 0 + 1.
    expectBinding(*trap, 1, kTrapOid, SNMP_SYNTAX_OID, "1.3.6.1.6.3.1.1.5.1");
    expectBinding(*trap, 2, "1.3.6.1.4.1.999.1", SNMP_SYNTAX_OCTETS, "hello");
    expectBinding(*trap, 3, kTrapEnterprise, SNMP_SYNTAX_OID, "1.3.6.1.4.1.999");
}

TEST_F(TrapReception, SnmpV1EnterpriseSpecificTrap)
{
    const auto trap = trapFromSnmptrap({"-v1", "1.3.6.1.4.1.999", "10.1.2.3", "6", "17", "100"});
    ASSERT_TRUE(trap);
    // The trap carries no bindings of its own, so only the time stamp, the trap identifier and the
    // enterprise remain.
    ASSERT_EQ(trap->bindings.size(), 3u);
    expectBinding(*trap, 0, kUpTime, SNMP_SYNTAX_TIMETICKS, "100");
    expectBinding(*trap, 1, kTrapOid, SNMP_SYNTAX_OID, "1.3.6.1.4.1.999.0.17");
    expectBinding(*trap, 2, kTrapEnterprise, SNMP_SYNTAX_OID, "1.3.6.1.4.1.999");
}

TEST_F(TrapReception, SnmpV2cTrapAsItCame)
{
    const auto trap = trapFromSnmptrap({"-v2c", "4242", "1.3.6.1.4.1.999.0.5", "1.3.6.1.4.1.999.2", "i", "7"});
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->type, SNMP_PDU_TRAP);
    // Two leading bindings and the one sent. Unlike a converted SNMPv1 trap, this one gets no
    // enterprise binding added.
    ASSERT_EQ(trap->bindings.size(), 3u);
    expectBinding(*trap, 0, kUpTime, SNMP_SYNTAX_TIMETICKS, "4242");
    expectBinding(*trap, 1, kTrapOid, SNMP_SYNTAX_OID, "1.3.6.1.4.1.999.0.5");
    expectBinding(*trap, 2, "1.3.6.1.4.1.999.2", SNMP_SYNTAX_INT, "7");
}

TEST_F(TrapReception, InformIsAnsweredOnceAndDeliveredAsItCame)
{
    // An ordinary trap goes first because it can be repeated until the port is open. An inform
    // sent too early would be lost and answered only on a later try, which the time limit below
    // would take for a failure.
    ASSERT_TRUE(trapFromSnmptrap({"-v2c", "1", "1.3.6.1.6.3.1.1.5.1"})) << "the trap port is open";
    const int before = library_->notifications();
    // Unanswered, snmpinform would send three times, two seconds apart, and fail.
    const auto started = std::chrono::steady_clock::now();
    const auto result = kvtest::runCommand({"snmpinform", "-Ln", "-v2c", "-c", "public", "-t", "2", "-r", "2",
                                            "127.0.0.1:" + std::to_string(trapPort_), "4242", "1.3.6.1.4.1.999.0.5",
                                            "1.3.6.1.4.1.999.2", "i", "7"});
    EXPECT_EQ(result.status, 0) << "the inform was acknowledged";
    // The first repeat would come after two seconds, so finishing within 1500 ms means that the
    // first sending was answered.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms) << "on its first sending";
    ASSERT_TRUE(library_->waitNotifications(before + 1));
    // Leaves time for a second copy to arrive before the count is checked again.
    pumpFor(300ms);
    EXPECT_EQ(library_->notifications(), before + 1) << "sent once, delivered once";
    const auto inform = receive(library_->session());
    ASSERT_TRUE(inform);
    EXPECT_EQ(inform->type, SNMP_PDU_INFORM);
    EXPECT_NE(inform->requestId, 0) << "the inform's own request id";
    EXPECT_EQ(inform->source, "127.0.0.1");
    EXPECT_EQ(inform->community, "public");
    ASSERT_EQ(inform->bindings.size(), 3u);
    expectBinding(*inform, 0, kUpTime, SNMP_SYNTAX_TIMETICKS, "4242");
    expectBinding(*inform, 1, kTrapOid, SNMP_SYNTAX_OID, "1.3.6.1.4.1.999.0.5");
    expectBinding(*inform, 2, "1.3.6.1.4.1.999.2", SNMP_SYNTAX_INT, "7");
}

TEST_F(TrapReception, RegistrationOffStopsDelivery)
{
    ASSERT_TRUE(trapFromSnmptrap({"-v2c", "1", "1.3.6.1.6.3.1.1.5.1"}));
    KvWSnmpStatus status{};
    ASSERT_EQ(KVWSNMPGETSTATUS(&status), SNMPAPI_SUCCESS);
    // The status counts the session's registration as one in use, and must be back at none once it
    // is switched off.
    EXPECT_EQ(status.traps.used, 1);

    ASSERT_EQ(SnmpRegister(library_->session(), 0, 0, 0, nullptr, SNMPAPI_OFF), SNMPAPI_SUCCESS);
    // Switching off what is no longer registered fails and leaves SNMPAPI_NOOP as the session's
    // last error.
    EXPECT_EQ(SnmpRegister(library_->session(), 0, 0, 0, nullptr, SNMPAPI_OFF), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(library_->session()), SNMPAPI_NOOP);
    const int before = library_->notifications();
    EXPECT_EQ(kvtest::runCommand(trapCommand({"-v2c", "1", "1.3.6.1.6.3.1.1.5.1"})).status, 0);
    // Absence can only be shown by waiting, here twice as long as one attempt in the fixture's
    // sending loop.
    pumpFor(800ms);
    EXPECT_EQ(library_->notifications(), before);
    ASSERT_EQ(KVWSNMPGETSTATUS(&status), SNMPAPI_SUCCESS);
    EXPECT_EQ(status.traps.used, 0);
}

TEST_F(TrapReception, FilterOnNotificationPrefix)
{
    // The registration made by the fixture matches every trap and has to go first. Left in place,
    // it would deliver the coldStart trap at the end and hide what the filter does.
    ASSERT_EQ(SnmpRegister(library_->session(), 0, 0, 0, nullptr, SNMPAPI_OFF), SNMPAPI_SUCCESS);
    smiOID enterprise{};
    SnmpStrToOid("1.3.6.1.4.1.999", &enterprise);
    ASSERT_EQ(SnmpRegister(library_->session(), 0, 0, 0, &enterprise, SNMPAPI_ON), SNMPAPI_SUCCESS);
    // The identifier is released before the first trap is sent, so the filter has to work without
    // the program's copy.
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &enterprise);
    // 1.3.6.1.4.1.999.0.9 begins with the registered identifier and passes, while
    // 1.3.6.1.6.3.1.1.5.1 already differs at the sixth number.
    const auto trap = trapFromSnmptrap({"-v2c", "1", "1.3.6.1.4.1.999.0.9"});
    ASSERT_TRUE(trap);
    expectBinding(*trap, 1, kTrapOid, SNMP_SYNTAX_OID, "1.3.6.1.4.1.999.0.9");
    const int before = library_->notifications();
    EXPECT_EQ(kvtest::runCommand(trapCommand({"-v2c", "1", "1.3.6.1.6.3.1.1.5.1"})).status, 0);
    pumpFor(800ms);
    EXPECT_EQ(library_->notifications(), before) << "coldStart is not under the enterprise";
}

TEST_F(TrapReception, RegistrationOutlivesTheHelper)
{
    ASSERT_TRUE(trapFromSnmptrap({"-v2c", "1", "1.3.6.1.6.3.1.1.5.1"}));
    // Kept so that the successor can be told from the killed process, whose id may still be in the
    // lock file for a while.
    const int first = servingHelperPid(dirs_);
    // SIGKILL cannot be caught, so the helper has no chance to say goodbye or tidy up, as in a
    // crash.
    kill(first, SIGKILL);
    ASSERT_TRUE(kvtest::waitUntil([first] { return !processAlive(first); }, 5s));
    // The broken connection is seen in the message loop: a new helper, traps asked for again.
    ASSERT_TRUE(pumpUntil([&] { return processAlive(servingHelperPid(dirs_)) && servingHelperPid(dirs_) != first; }));
    // A different trap from the one before the kill, so the check of its identifier cannot be met
    // by a leftover of the first.
    const auto trap = trapFromSnmptrap({"-v2c", "2", "1.3.6.1.6.3.1.1.5.2"});
    ASSERT_TRUE(trap);
    expectBinding(*trap, 1, kTrapOid, SNMP_SYNTAX_OID, "1.3.6.1.6.3.1.1.5.2");
}

TEST(TrapPort, ThatCouldNotBeBoundIsTriedAgainAtTheNextRegistration)
{
    kvtest::TestDirs dirs;
    const int trapPort = kvtest::freeUdpPort();
    dirs.writeWinFile("KV_WSNMP.INI", databaseText(trapPort, ""));
    // Another program holds the trap port while the first registration asks for it.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(trapPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    LibrarySession library(dirs);
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    ASSERT_EQ(SnmpRegister(library.session(), 0, 0, 0, nullptr, SNMPAPI_ON), SNMPAPI_SUCCESS);
    const auto log = dirs.windir() / "KV_WSOCK.LOG";
    // The port may be released only after the attempt has failed. Closed earlier, it could be
    // bound at the first registration and the test would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(log); })) << "the failed bind is logged";
    close(holder);

    smiOID coldStart{};
    SnmpStrToOid("1.3.6.1.6.3.1.1.5.1", &coldStart);
    // A registration for another notification, made while the first still stands. It is the event
    // that must lead to the new attempt at the port.
    ASSERT_EQ(SnmpRegister(library.session(), 0, 0, 0, &coldStart, SNMPAPI_ON), SNMPAPI_SUCCESS);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &coldStart);
    const std::vector<std::string> trap = {"snmptrap", "-Ln", "-v2c", "-c", "public",
                                           "127.0.0.1:" + std::to_string(trapPort), "1", "1.3.6.1.6.3.1.1.5.1"};
    for (int attempt = 0; attempt < 15 && library.notifications() == 0; ++attempt) {
        EXPECT_EQ(kvtest::runCommand(trap).status, 0);
        library.waitNotifications(1, 400ms);
    }
    // At least one and not exactly one, because a trap repeated while an earlier one is on its way
    // can be notified as well.
    EXPECT_GE(library.notifications(), 1) << "the port was bound at the second registration";
}

TEST(TrapSending, SnmpV1TrapReachesSnmptrapd)
{
    kvtest::TestDirs dirs;
    kvtest::TrapSink sink(dirs);
    dirs.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), ""));
    LibrarySession library(dirs);
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    const HSNMP_SESSION session = library.session();

    const HSNMP_VBL list = SnmpCreateVbl(session, nullptr, nullptr);
    smiOID enterprise{};
    ASSERT_NE(SnmpStrToOid("1.3.6.1.4.1.999", &enterprise), SNMPAPI_FAILURE);
    // Not const, because the value below points straight at these characters through a writable
    // pointer. The string must live until the list has been given the value.
    std::string alarm = "Fire in rack 7";
    smiVALUE text{};
    text.syntax = SNMP_SYNTAX_OCTETS;
    text.value.string = {static_cast<smiUINT32>(alarm.size()), reinterpret_cast<smiLPBYTE>(alarm.data())};
    ASSERT_EQ(SnmpSetVb(list, 1, &enterprise, &text), 1u);
    smiVALUE agentAddress{};
    ASSERT_EQ(KVWSNMPSTRTOIPADDR("10.1.2.3", &agentAddress), SNMPAPI_SUCCESS);
    smiOCTETS community{};
    ASSERT_EQ(KVWSNMPSTRTOOCTETS("qorvin", &community), SNMPAPI_SUCCESS);
    const HSNMP_CONTEXT context = SnmpStrToContext(session, &community);
    // The destination is written as address and port, so no entry in the database file is needed
    // for the sink's port.
    const std::string manager = "127.0.0.1:" + std::to_string(sink.port());
    const HSNMP_ENTITY destination = SnmpStrToEntity(session, manager.c_str());
    ASSERT_NE(destination, 0);
    // Made with zeros for request id and error fields. What makes up an SNMPv1 trap, from the
    // enterprise to the time stamp, is added by the separate call below and must be there before
    // the message is sent.
    const HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_V1TRAP, 0, 0, 0, list);
    ASSERT_NE(pdu, 0);
    const smiINT32 generic = 6, specific = 17;
    const smiUINT32 timeStamp = 4242;
    ASSERT_EQ(KVWSNMPSETV1TRAPPDUDATA(pdu, &enterprise, &agentAddress, &generic, &specific, &timeStamp), SNMPAPI_SUCCESS);
    ASSERT_EQ(SnmpSendMsg(session, 0, destination, context, pdu), SNMPAPI_SUCCESS);
    // All handles and descriptors are released as soon as the send returns, before the sink has
    // been seen to receive anything, so delivery must not depend on them.
    SnmpFreeEntity(destination);
    SnmpFreeContext(context);
    SnmpFreeVbl(list);
    SnmpFreePdu(pdu);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &enterprise);
    SnmpFreeDescriptor(SNMP_SYNTAX_IPADDR, &agentAddress.value.string);
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);

    ASSERT_TRUE(pumpUntil([&] { return !sink.traps().empty(); }, 10s)) << sink.log();
    const std::string line = sink.traps().front();
    EXPECT_NE(line.find("TRAP1 community=qorvin"), std::string::npos) << line;
    // The space at the end of the searched text keeps a longer identifier, such as one ending in
    // 999.1, from passing.
    EXPECT_NE(line.find("enterprise=.1.3.6.1.4.1.999 "), std::string::npos) << line;
    EXPECT_NE(line.find("agent=10.1.2.3"), std::string::npos) << line;
    EXPECT_NE(line.find("generic=6"), std::string::npos) << line;
    EXPECT_NE(line.find("specific=.17"), std::string::npos) << line;
    EXPECT_NE(line.find("uptime=4242"), std::string::npos) << line;
    EXPECT_NE(line.find("bindings=.1.3.6.1.4.1.999 = STRING: \"Fire in rack 7\""), std::string::npos) << line;
}
