// Requests through library, hub and helper to a real snmpd on loopback.
#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

using namespace winsnmp_test;

namespace {

// Each of these names ends in .0, the instance of a scalar variable. A get needs that full name,
// while a get-next may start from a bare prefix such as 1.3.6.1.2.1.1.
const std::string kSysDescr = "1.3.6.1.2.1.1.1.0";
const std::string kSysObjectId = "1.3.6.1.2.1.1.2.0";
const std::string kSysUpTime = "1.3.6.1.2.1.1.3.0";
const std::string kSysName = "1.3.6.1.2.1.1.5.0";
const std::string kSysLocation = "1.3.6.1.2.1.1.6.0";
// Lies in the same group as the others but names no variable the agent has, so a request for it
// shows how a missing name is reported.
const std::string kMissing = "1.3.6.1.2.1.1.99.0";

// Members are built in order: agent_ takes dirs_, and library_ stays empty until SetUp has written
// the database naming the agent's port. Destruction runs the other way, so the session object goes
// before the agent and the directories it depends on.
class AgentExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string port = std::to_string(agent_.port());
        // The three entities all point at the one agent and differ in version, so a test picks the
        // protocol by picking the name. The user line repeats the name, protocols and passphrases
        // given to agent_ below; if the two disagree, SNMPv3 requests fail.
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(),
                                                        "[Entities]\n"
                                                        "lab-agent=127.0.0.1," + port + ",350,0,v1\n"
                                                        "v2-agent=127.0.0.1," + port + ",,,v2c\n"
                                                        "v3-agent=127.0.0.1," + port + ",,,v3\n"
                                                        "[Contexts]\n"
                                                        "Public=public\n"
                                                        "Writer=private\n"
                                                        "Secure=\n"
                                                        "[Users]\n"
                                                        "Secure=opsha256,SHA-256,sha256-auth-pass,AES,sha256-priv-pass\n"));
        library_.emplace(dirs_);
        // Names such as "lab-agent" and "Public" are looked up in the database only in this mode;
        // the test of plain addresses switches it for itself.
        SnmpSetTranslateMode(SNMPAPI_TRANSLATED);
    }

    // One request and its reply.
    std::optional<Received> exchange(const std::string &entity, const std::string &context, smiINT type,
                                     const std::vector<std::string> &oids, smiINT32 requestId = 999,
                                     smiINT nonRepeaters = 0, smiINT maxRepetitions = 0)
    {
        // Taken before sending, so that a reply arriving at once still counts as new. Waiting for
        // one more than this count also lets a test call exchange repeatedly.
        const int before = library_->notifications();
        // ASSERT macros need a void function, so a failure is recorded with ADD_FAILURE and
        // nullopt is returned; the caller's ASSERT_TRUE on the result then ends the test.
        if (!sendRequest(library_->session(), entity, context, type, requestId, oids, nonRepeaters, maxRepetitions)) {
            ADD_FAILURE() << "SnmpSendMsg failed, last error " << SnmpGetLastError(library_->session());
            return std::nullopt;
        }
        if (!library_->waitNotifications(before + 1)) {
            ADD_FAILURE() << "no reply";
            return std::nullopt;
        }
        return receive(library_->session());
    }

    kvtest::TestDirs dirs_;
    // The rouser line grants reading only, and only to encrypted requests, which is why the
    // database entry carries a privacy passphrase besides the authentication one.
    kvtest::Agent agent_{dirs_,
                         {"createUser opsha256 SHA-256 \"sha256-auth-pass\" AES \"sha256-priv-pass\"", "rouser opsha256 priv"}};
    std::optional<LibrarySession> library_;
};

} // namespace

TEST_F(AgentExchange, GetOfSeveralVariablesGivesValuesAndSyntaxes)
{
    const auto reply = exchange("lab-agent", "Public", SNMP_PDU_GET, {kSysDescr, kSysObjectId, kSysUpTime, kSysName});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, SNMP_PDU_RESPONSE);
    EXPECT_EQ(reply->requestId, 999);
    EXPECT_EQ(reply->errorStatus, 0);
    EXPECT_EQ(reply->source, "lab-agent") << "translated mode names the entity";
    EXPECT_EQ(reply->community, "public");
    // Fatal on a wrong count, since the lines below index the bindings.
    ASSERT_EQ(reply->bindings.size(), 4u);
    EXPECT_EQ(reply->bindings[0].name, kSysDescr);
    EXPECT_EQ(reply->bindings[0].syntax, SNMP_SYNTAX_OCTETS);
    EXPECT_FALSE(reply->bindings[0].text.empty());
    EXPECT_EQ(reply->bindings[1].syntax, SNMP_SYNTAX_OID);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the value must lie under the enterprises branch.
    EXPECT_EQ(reply->bindings[1].text.rfind("1.3.6.1.4.1.", 0), 0u) << reply->bindings[1].text;
    EXPECT_EQ(reply->bindings[2].syntax, SNMP_SYNTAX_TIMETICKS);
    EXPECT_EQ(reply->bindings[3].text, kvtest::Agent::sysName);
    EXPECT_FALSE(receive(library_->session())) << "one notification, one PDU";
}

// The first request names a bare prefix, which the agent answers with the first variable below it.
// Five more steps each ask from the name just received.
TEST_F(AgentExchange, ChainOfGetNextsWalksForward)
{
    // As a walk does: the reply PDU itself, with its binding, becomes the next request.
    auto reply = exchange("lab-agent", "Public", SNMP_PDU_GETNEXT, {"1.3.6.1.2.1.1"}, 1);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->bindings.size(), 1u);
    EXPECT_EQ(reply->bindings[0].name, kSysDescr);
    std::string previous = reply->bindings[0].name;
    for (int step = 2; step <= 6; ++step) {
        reply = exchange("lab-agent", "Public", SNMP_PDU_GETNEXT, {previous}, step);
        ASSERT_TRUE(reply);
        // The step number doubles as the request identifier, so a late reply to an earlier step
        // would be noticed here.
        EXPECT_EQ(reply->requestId, step);
        ASSERT_EQ(reply->bindings.size(), 1u);
        smiOID next{}, prev{};
        SnmpStrToOid(reply->bindings[0].name.c_str(), &next);
        SnmpStrToOid(previous.c_str(), &prev);
        smiINT order = 0;
        // The names are compared as identifiers, because text would put 1.10 before 1.9. The limit
        // 0 compares them in full, and a positive order means that next lies after prev.
        ASSERT_EQ(SnmpOidCompare(&next, &prev, 0, &order), SNMPAPI_SUCCESS);
        EXPECT_GT(order, 0) << reply->bindings[0].name << " after " << previous;
        // SnmpStrToOid allocates the identifier's memory, so both are given back on each turn.
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &next);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &prev);
        previous = reply->bindings[0].name;
    }
}

TEST_F(AgentExchange, GetBulkGivesTheGetNextChainInOneReply)
{
    // Two non-repeaters answered once each, then max-repetitions of the get-next chain.
    const auto reply = exchange("v2-agent", "Public", SNMP_PDU_GETBULK, {kSysName, kSysUpTime, "1.3.6.1.2.1.1"}, 41,
                                2, 6);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, SNMP_PDU_RESPONSE);
    EXPECT_EQ(reply->requestId, 41);
    EXPECT_EQ(reply->errorStatus, 0);
    // Two non-repeaters give one binding each and the one remaining name is repeated six times: 2
    // + 6 * 1 = 8.
    ASSERT_EQ(reply->bindings.size(), 8u);
    // The non-repeaters keep the order of the request, not of the identifiers: what follows
    // sysName (5.0) is 6.0, and what follows sysUpTime (3.0) is 4.0.
    EXPECT_EQ(reply->bindings[0].name, "1.3.6.1.2.1.1.6.0");
    EXPECT_EQ(reply->bindings[1].name, "1.3.6.1.2.1.1.4.0");
    std::string previous = "1.3.6.1.2.1.1";
    // Starts behind the two non-repeaters and rebuilds the repeated part with single get-nexts
    // from the same prefix, so no list of the agent's variables is needed here.
    for (std::size_t i = 2; i < reply->bindings.size(); ++i) {
        const auto next = exchange("v2-agent", "Public", SNMP_PDU_GETNEXT, {previous});
        ASSERT_TRUE(next);
        EXPECT_EQ(reply->bindings[i].name, next->bindings.at(0).name);
        previous = next->bindings.at(0).name;
    }

    // SNMPv1 has no get-bulk: nothing is sent.
    EXPECT_FALSE(sendRequest(library_->session(), "lab-agent", "Public", SNMP_PDU_GETBULK, 42, {kSysDescr}, 0, 5));
    EXPECT_EQ(SnmpGetLastError(library_->session()), SNMPAPI_PDU_INVALID);
}

// A reply longer than the helper takes in whole is tooBig in every version: the hub answers so
// for an SNMPv2c reply cut short, and an SNMPv3 agent is told the size it may answer with (a
// cut SNMPv3 reply cannot be authenticated, so the request would only time out).
TEST_F(AgentExchange, ReplyLongerThanTheHelperTakesIsTooBig)
{
    // The description's length depends on the machine, so it is measured first and the number of
    // bindings worked out from it.
    const auto one = exchange("v2-agent", "Public", SNMP_PDU_GET, {kSysDescr});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->bindings.size(), 1u);
    // Each binding of the reply takes the value and at least the identifier's 12 bytes.
    const std::size_t count = 9000 / (one->bindings[0].text.size() + 12) + 1;
    // With a description of 88 bytes, 9000 / (88 + 12) + 1 = 91 bindings, at least 9,100 bytes.
    // The added one makes up for the division rounding down, so the reply always passes 9,000
    // bytes.
    const std::vector<std::string> descriptions(count, kSysDescr);
    for (const char *entity : {"v2-agent", "v3-agent"}) {
        SCOPED_TRACE(entity);
        // For SNMPv3 the context selects the entry under [Users]; for SNMPv2c it selects a
        // community.
        const auto reply = exchange(entity, std::string(entity) == "v3-agent" ? "Secure" : "Public", SNMP_PDU_GET,
                                    descriptions);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->type, SNMP_PDU_RESPONSE);
        EXPECT_EQ(reply->errorStatus, SNMP_ERROR_TOOBIG);
    }
}

TEST_F(AgentExchange, SetOnWritableCommunityAndRefusedOnReadOnly)
{
    // The exchange helper sends names without values, so a set builds its request by hand from
    // entity, context, value, binding list and PDU.
    const auto setLocation = [this](const std::string &context, const std::string &text) {
        const HSNMP_SESSION session = library_->session();
        const HSNMP_ENTITY destination = SnmpStrToEntity(session, "lab-agent");
        // The descriptor points into the caller's string instead of holding a copy, and its
        // pointer type is not const, hence the cast. The string must live until the calls that use
        // it are done; the arguments of setLocation do.
        smiOCTETS community{static_cast<smiUINT32>(context.size()), reinterpret_cast<smiLPBYTE>(const_cast<char *>(context.data()))};
        const HSNMP_CONTEXT contextHandle = SnmpStrToContext(session, &community);
        smiOID oid{};
        SnmpStrToOid(kSysLocation.c_str(), &oid);
        smiVALUE value{};
        value.syntax = SNMP_SYNTAX_OCTETS;
        value.value.string = {static_cast<smiUINT32>(text.size()), reinterpret_cast<smiLPBYTE>(const_cast<char *>(text.data()))};
        const HSNMP_VBL list = SnmpCreateVbl(session, &oid, &value);
        // 7 is the request identifier; the two zeros are the error status and error index, which a
        // request leaves clear.
        const HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_SET, 7, 0, 0, list);
        const int before = library_->notifications();
        EXPECT_EQ(SnmpSendMsg(session, 0, destination, contextHandle, pdu), SNMPAPI_SUCCESS);
        // Everything is freed before the reply is awaited, so the test also relies on a sent
        // request no longer needing the handles it was made from.
        SnmpFreeEntity(destination);
        SnmpFreeContext(contextHandle);
        SnmpFreePdu(pdu);
        SnmpFreeVbl(list);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
        EXPECT_TRUE(library_->waitNotifications(before + 1));
        return receive(session);
    };
    const auto accepted = setLocation("Writer", "Rack 42");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->errorStatus, 0);
    // Reads the value through the other community, which shows that the agent stored it and did
    // not merely acknowledge the set.
    const auto readBack = exchange("lab-agent", "Public", SNMP_PDU_GET, {kSysLocation});
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->bindings.at(0).text, "Rack 42");

    const auto refused = setLocation("Public", "Elsewhere");
    ASSERT_TRUE(refused);
    // Any error will do, as the test does not pin which one the agent chooses. The index counts
    // from one and so names the only binding.
    EXPECT_NE(refused->errorStatus, 0);
    EXPECT_EQ(refused->errorIndex, 1);
}

TEST_F(AgentExchange, ErrorStatusNamesTheFailingBinding)
{
    const auto reply = exchange("lab-agent", "Public", SNMP_PDU_GET, {kSysName, kMissing});
    ASSERT_TRUE(reply);
    // In SNMPv1 one missing name fails the whole request. The index counts from one: kSysName is
    // 1, kMissing is 2.
    EXPECT_EQ(reply->errorStatus, SNMP_ERROR_NOSUCHNAME);
    EXPECT_EQ(reply->errorIndex, 2);
}

TEST_F(AgentExchange, SnmpV2cEntityGetsExceptionValues)
{
    const auto reply = exchange("v2-agent", "Public", SNMP_PDU_GET, {kSysName, kMissing});
    ASSERT_TRUE(reply);
    // The same request as in the SNMPv1 case succeeds here: the missing name is marked in its own
    // binding and the other still carries its value.
    EXPECT_EQ(reply->errorStatus, 0);
    ASSERT_EQ(reply->bindings.size(), 2u);
    EXPECT_EQ(reply->bindings[0].text, kvtest::Agent::sysName);
    EXPECT_EQ(reply->bindings[1].syntax, SNMP_SYNTAX_NOSUCHOBJECT);
    EXPECT_EQ(reply->bindings[1].text, "noSuchObject");
}

TEST_F(AgentExchange, UntranslatedModeTakesAddressAndCommunity)
{
    // Must come before the request is built. From here the community is passed as it is sent,
    // "public" in lower case, and the reply's source is the address instead of an entity name.
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    const auto reply = exchange(agent_.endpoint(), "public", SNMP_PDU_GET, {kSysName});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->source, agent_.endpoint());
    EXPECT_EQ(reply->bindings.at(0).text, kvtest::Agent::sysName);
}

TEST_F(AgentExchange, PolicyTimeoutComesFromTheDatabase)
{
    const HSNMP_ENTITY entity = SnmpStrToEntity(library_->session(), "lab-agent");
    smiTIMETICKS policy = 0, actual = 0;
    ASSERT_EQ(SnmpGetTimeout(entity, &policy, &actual), SNMPAPI_SUCCESS);
    // The third field of the lab-agent entry.
    EXPECT_EQ(policy, 350u);
    SnmpFreeEntity(entity);
    const HSNMP_ENTITY unlisted = SnmpStrToEntity(library_->session(), "127.0.0.1");
    // An address without an entry takes the default policy. The actual time-out is optional: a
    // null pointer is accepted for it.
    ASSERT_EQ(SnmpGetTimeout(unlisted, &policy, nullptr), SNMPAPI_SUCCESS);
    EXPECT_EQ(policy, 500u);
    SnmpFreeEntity(unlisted);
}

TEST_F(AgentExchange, StoppedAgentGivesNoReply)
{
    // Stopped before sending, so that no answer can be on its way when the counting starts.
    agent_.stop();
    // Sending succeeds all the same, as a datagram gives no sign of whether anyone received it.
    ASSERT_TRUE(sendRequest(library_->session(), "lab-agent", "Public", SNMP_PDU_GET, 999, {kSysName}));
    pumpFor(1500ms);
    // Nothing was sent earlier in this session, so the plain total must be zero: the silence
    // itself raises no notification either.
    EXPECT_EQ(library_->notifications(), 0);
    KvWSnmpStatus status{};
    ASSERT_EQ(KVWSNMPGETSTATUS(&status), SNMPAPI_SUCCESS);
    EXPECT_EQ(status.sendRecv.used, 1) << "the request stays pending after its time-out";
    EXPECT_EQ(status.tasks.used, 1);
    EXPECT_EQ(status.sessions.used, 1);
}
