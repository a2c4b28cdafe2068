#include "transport/helper_log.h"

#include "tests/transport/transport_test_support.h"
#include "transport/resources.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kv::wsock;
using transport_test::HelperDirectories;

namespace {

class HelperLogTest : public testing::Test {
protected:
    void SetUp() override { transport_test::ensureApplication(); }

    HelperDirectories directories;
    HelperLog log{transport_test::helperModule()};
};

struct LogCase {
    UINT messageId;
    short code;
    std::vector<std::string> entries;
};

TEST_F(HelperLogTest, WritesTheMessageLineAndTheWinSockTextOfANonzeroCode)
{
    const LogCase cases[] = {
        {IDS_WSASTARTUP_FAILED, 10092,
         {"WSAStartup Failed(10092)", "[10092 - WSAVERNOTSUPPORTED] WINSOCK DLL Version out of range(10092)"}},
        {IDS_EMPTY_QUEUE, 0, {"Send Request On An Empty Queue(0)"}},
        {IDS_SENDTO_FAILED, 10035, {"SendTo Failed(10035)", "[10035 - WSAEWOULDBLOCK] Operation would block(10035)"}},
        {IDS_SENDTO_FAILED, 10055,
         {"SendTo Failed(10055)", "[10055 - WSAENOBUFFS] No buffer space available(10055)"}},
        {IDS_RECVFROM_FAILED, 10000, {"RecvFrom Failed(10000)", "[0 - WSABASEERR]] No Error(10000)"}},
        // The longest texts are written whole.
        {IDS_GETHOSTBYNAME_FAILED, 11003,
         {"Gethostbyname Failed(11003)",
          "[11003 - WSANO_RECOVERY] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP(11003)"}},
        // A code without a WinSock text (the size of a buffer) gives a second line without text.
        {IDS_BUFFER_ALLOC_FAILED, 8192, {"GlobalAllocPtr Failed(8192)", "(8192)"}},
        {IDS_HUB_ALREADY_SERVED, 0, {"Hub Already Served(0)"}},
    };
    for (const LogCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.messageId << " code " << c.code);
        std::filesystem::remove(directories.logPath());
        log.write(c.messageId, c.code);
        EXPECT_EQ(directories.logEntries(), c.entries);
    }
}

TEST_F(HelperLogTest, IsCreatedOnTheFirstEntryAndOnlyEverAppendedTo)
{
    EXPECT_FALSE(directories.logExists());
    log.write(IDS_EMPTY_QUEUE, 0);
    ASSERT_TRUE(directories.logExists());
    log.write(IDS_ZERO_SIZE_ENTRY, 0);
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Send Request On An Empty Queue(0)", "Existing Queue Entry of Zero Size(0)"}));

    // A log left by an earlier run keeps its lines.
    {
        std::ofstream earlier(directories.logPath(), std::ios::binary | std::ios::trunc);
        earlier << "01/02/03 04:05:06 SendTo Failed(10051)\r\n";
    }
    log.write(IDS_EMPTY_QUEUE, 0);
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"SendTo Failed(10051)", "Send Request On An Empty Queue(0)"}));
}

TEST_F(HelperLogTest, AnEntryThatCannotBeWrittenIsDroppedQuietly)
{
    std::filesystem::create_directory(directories.logPath()); // a directory where the file belongs
    log.write(IDS_SENDTO_FAILED, 10051);
    EXPECT_TRUE(std::filesystem::is_directory(directories.logPath()));
}

} // namespace
