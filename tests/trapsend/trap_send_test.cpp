// The sending in the trap sender's own process: whether a send goes out or stops at a failed
// step, it shows the box of that step (or none) and leaves none of the library's entities,
// contexts, PDUs or binding lists behind.
#include "common/tool_frame.h"
#include "platform/user/inspection.h"
#include "platform/winsnmp/library.h"
#include "tests/client/kv_driver.h"
#include "tests/client/message_pump.h"
#include "trapsend/alert_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

namespace inspect = kv::inspect;

// strncpy writes no null when the text fills the space, so the last byte is set by hand. For
// shorter texts it clears the rest of the field, which removes what the previous case left.
void setText(char *text, std::size_t size, const std::string &value)
{
    std::strncpy(text, value.c_str(), size - 1);
    text[size - 1] = '\0';
}

// One send: the values put into gAlert and the outcome. The box also settles the expected result
// of SendTrap, which is 1 without a box and 0 with one.
struct SendCase {
    const char *name;
    std::string managerAddress;
    std::string agentAddress;
    std::string enterprise;
    std::string community;
    smiINT32 specific;
    const char *box; // caption of the box shown, empty for none
};

class TrapSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KV_WINDIR", dirs.windir().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);
        kvtest::ensureApplication();
        dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                              std::to_string(kvtest::freeUdpPort()) + "\n");
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TRAP_SEND_TEST";
        RegisterClass(&wc);
        gFrame.mainWindow = CreateWindow("TRAP_SEND_TEST", "trap send", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0,
                                         nullptr);
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
        // In this mode the library takes entity texts as transport addresses and context texts as
        // community names, which is what the cases supply.
        ASSERT_NE(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_FAILURE);
        // The session is opened for the main window, so the window has to exist by now; TearDown
        // closes the session before it destroys the window.
        gFrame.session = SnmpOpen(gFrame.mainWindow, kAlertNotifyMessage);
        ASSERT_NE(gFrame.session, 0);
    }

    void TearDown() override
    {
        SnmpClose(gFrame.session);
        SnmpCleanup();
        DestroyWindow(gFrame.mainWindow);
    }

    // Sends with the case's values; the caption of the box it showed (answered at once).
    std::string send(const SendCase &c)
    {
        setText(gAlert.managerAddress, sizeof gAlert.managerAddress, c.managerAddress);
        setText(gAlert.agentAddress, sizeof gAlert.agentAddress, c.agentAddress);
        setText(gAlert.enterprise, sizeof gAlert.enterprise, c.enterprise);
        setText(gAlert.community, sizeof gAlert.community, c.community);
        setText(gAlert.alarmText, sizeof gAlert.alarmText, "Fan failure");
        // 6 is the enterprise-specific kind, the one for which a specific number counts.
        gAlert.generic = 6;
        gAlert.specific = c.specific;
        gAlert.timeStamp = 100;
        std::string caption;
        // Queued before SendTrap because a message box holds that call until it is answered; the
        // action runs from the box's own message loop and presses OK.
        inspect::postAction([&] {
            for (HWND hwnd : inspect::topLevelWindows())
                if (inspect::kindOf(hwnd) == inspect::WindowKind::MessageBox) {
                    char title[64] = {};
                    GetWindowText(hwnd, title, sizeof title);
                    caption = title;
                    inspect::answerMessageBox(hwnd, "OK");
                }
        });
        const DWORD sent = SendTrap();
        // When no box came, the action is still waiting. It has to run now, as it refers to the
        // local caption, which is gone once this function returns.
        kvtest::pumpFor(std::chrono::milliseconds(50)); // the answering action, when no box came
        EXPECT_EQ(sent, caption.empty() ? 1u : 0u);
        return caption;
    }

    kvtest::TestDirs dirs;
};

TEST_F(TrapSend, EverySendReleasesWhatItMadeWhereverItStops)
{
    const std::string manager = "127.0.0.1:" + std::to_string(kvtest::freeUdpPort());
    const SendCase cases[] = {
        {"sent with its binding", manager, "10.1.2.3", "1.3.6.1.4.1.999", "public", 3, ""},
        {"sent without a binding", manager, "", "1.3.6.1.4.1.999", "public", 0, ""},
        {"no enterprise identifier", manager, "10.1.2.3", "enterprises", "public", 3, "SnmpStrToOid"},
        {"agent address no address", manager, "10.1.2", "1.3.6.1.4.1.999", "public", 3, "KVWSNMPSTRTOIPADDR"},
        {"empty community", manager, "10.1.2.3", "1.3.6.1.4.1.999", "", 3, "SnmpStrToContext"},
        {"manager address no address", "manager address", "10.1.2.3", "1.3.6.1.4.1.999", "public", 3,
         "SnmpStrToEntity - Dst"},
        {"enterprise of one number", manager, "10.1.2.3", "1", "public", 3, "KVWSNMPSETV1TRAPPDUDATA"},
    };
    auto &library = kv::winsnmp::Library::instance();
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c), c.box);
        const KvWSnmpStatus usage = library.usage();
        EXPECT_EQ(usage.entities.used, 0);
        EXPECT_EQ(usage.contexts.used, 0);
        EXPECT_EQ(usage.pdus.used, 0);
        EXPECT_EQ(usage.vbls.used, 0);
    }
}

} // namespace
