/*
 * Runs a library session for the tests and wraps the request and reply calls. A session points the
 * environment at the test's directories, starts the library and opens it on a window whose
 * procedure counts notifications. Tests send with sendRequest, pump messages until the count
 * rises, then take the reply with receive, which copies it into plain strings and releases the
 * library's handles. The counts are kept for each window in one map shared by the sessions. The
 * helper process is found through the pid in its lock file, so that it can be watched and stopped.
 */
#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace winsnmp_test {

namespace {

std::map<HWND, int> &notificationCounts()
{
    static std::map<HWND, int> counts;
    return counts;
}

// Runs only while messages are pumped, so the count does not move unless a test pumps.
LRESULT notificationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNotification) {
        ++notificationCounts()[hwnd];
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}


} // namespace

// Gives -1 when the lock file is missing or does not start with a number; processAlive takes that
// as not running.
int servingHelperPid(const kvtest::TestDirs &dirs)
{
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int pid = -1;
    if (!(lock >> pid))
        return -1;
    return pid;
}

// Pids of zero or below are turned away first, because kill gives them a wider meaning: -1
// addresses every process that may be signalled. Signal 0 only probes. A process that has ended
// but is not yet reaped still answers the probe, so state Z in its stat entry counts as dead.
bool processAlive(int pid)
{
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, command, state;
    stat >> pidField >> command >> state;
    return state != "Z";
}

std::string databaseText(int trapPort, const std::string &more)
{
    return "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(trapPort) + "\n" + more;
}

// The environment must be set before SnmpStartup, so that the library works in the test's
// directories. Failures are recorded with EXPECT, as gtest's ASSERT macros return from the
// function and cannot be used in a constructor.
LibrarySession::LibrarySession(const kvtest::TestDirs &dirs) : dirs_(dirs)
{
    ensureApplication();
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);
    // A window class can be registered only once in a process, so the static runs this for the
    // first session and later ones reuse it.
    static const ATOM registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = notificationWindowProc;
        wc.lpszClassName = "KV_WINSNMP_TEST";
        return RegisterClass(&wc);
    }();
    EXPECT_NE(registered, 0);
    window_ = CreateWindow("KV_WINSNMP_TEST", "notifications", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    EXPECT_NE(window_, 0);
    // The 9s are not the expected modes, so the checks below pass only if startup writes them.
    smiUINT32 major = 0, minor = 0, level = 0, translate = 9, retransmit = 9;
    started_ = SnmpStartup(&major, &minor, &level, &translate, &retransmit) == SNMPAPI_SUCCESS;
    EXPECT_TRUE(started_) << "last error " << SnmpGetLastError(0);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(translate, SNMPAPI_TRANSLATED);
    EXPECT_EQ(retransmit, SNMPAPI_ON);
    session_ = SnmpOpen(window_, kNotification);
    EXPECT_NE(session_, 0);
}

LibrarySession::~LibrarySession()
{
    // The pid is read before the session ends, while the helper is still serving.
    const int helper = servingHelperPid(dirs_);
    end();
    DestroyWindow(window_);
    notificationCounts().erase(window_);
    // The helper would go by itself after its grace period; the test's directories go now.
    if (processAlive(helper)) {
        kill(helper, SIGTERM);
        kvtest::waitUntil([helper] { return !processAlive(helper); }, 3s);
    }
    unsetenv("KV_WINDIR");
    unsetenv("XDG_RUNTIME_DIR");
}

// May be called early by a test and again by the destructor: the session and the flag are reset,
// so nothing is closed or cleaned up twice. The session closes before the library does.
void LibrarySession::end()
{
    if (session_)
        SnmpClose(session_);
    session_ = 0;
    if (started_)
        SnmpCleanup();
    started_ = false;
}

int LibrarySession::notifications() const
{
    const auto found = notificationCounts().find(window_);
    return found == notificationCounts().end() ? 0 : found->second;
}

// n is the total since the window was made, not a number of new notifications. To wait for one
// more, pass the earlier count plus one.
bool LibrarySession::waitNotifications(int n, std::chrono::milliseconds timeout) const
{
    return pumpUntil([this, n] { return notifications() >= n; }, timeout);
}

// Takes one waiting message without pumping or waiting, and gives nothing if there is none. The
// result holds copies only, so it outlives the handles released at the end.
std::optional<Received> receive(HSNMP_SESSION session)
{
    HSNMP_ENTITY source = 0, destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    if (SnmpRecvMsg(session, &source, &destination, &context, &pdu) != SNMPAPI_SUCCESS)
        return std::nullopt;
    Received received;
    char text[256] = {};
    if (SnmpEntityToStr(source, sizeof text, text) == SNMPAPI_SUCCESS)
        received.source = text;
    smiOCTETS community{};
    if (SnmpContextToStr(context, &community) == SNMPAPI_SUCCESS) {
        received.community.assign(reinterpret_cast<const char *>(community.ptr), community.len);
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
    }
    HSNMP_VBL list = 0;
    EXPECT_EQ(SnmpGetPduData(pdu, &received.type, &received.requestId, &received.errorStatus, &received.errorIndex, &list),
              SNMPAPI_SUCCESS);
    const smiUINT32 count = SnmpCountVbl(list);
    // List indexes start at 1, so the last entry is at count itself.
    for (smiUINT32 i = 1; i <= count; ++i) {
        smiOID name{};
        smiVALUE value{};
        EXPECT_EQ(SnmpGetVb(list, i, &name, &value), SNMPAPI_SUCCESS);
        Binding binding;
        char nameText[256] = {};
        SnmpOidToStr(&name, sizeof nameText, nameText);
        binding.name = nameText;
        binding.syntax = value.syntax;
        char valueText[512] = {};
        KVWSNMPVALUETOSTR(&value, sizeof valueText, valueText);
        binding.text = valueText;
        received.bindings.push_back(binding);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        SnmpFreeDescriptor(value.syntax, &value.value);
    }
    SnmpFreeVbl(list);
    SnmpFreePdu(pdu);
    SnmpFreeEntity(source);
    SnmpFreeEntity(destination);
    SnmpFreeContext(context);
    return received;
}

// The caller frees the list. Each name is added at count + 1, so the first goes to index 1 and the
// order of the oids is kept. The values are null, as a request for values has none to give.
HSNMP_VBL makeList(HSNMP_SESSION session, const std::vector<std::string> &oids)
{
    const HSNMP_VBL list = SnmpCreateVbl(session, nullptr, nullptr);
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    for (const auto &text : oids) {
        smiOID oid{};
        EXPECT_NE(SnmpStrToOid(text.c_str(), &oid), SNMPAPI_FAILURE) << text;
        EXPECT_NE(SnmpSetVb(list, SnmpCountVbl(list) + 1, &oid, &null), SNMPAPI_FAILURE);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
    }
    return list;
}

// Releases all its handles right after the send, whether or not it worked; the reply comes later
// and brings its own. The result only says that the message was accepted for sending.
bool sendRequest(HSNMP_SESSION session, const std::string &entity, const std::string &context, smiINT type,
                 smiINT32 requestId, const std::vector<std::string> &oids, smiINT errorStatus, smiINT errorIndex)
{
    const HSNMP_ENTITY destination = SnmpStrToEntity(session, entity.c_str());
    const HSNMP_ENTITY source = SnmpStrToEntity(session, "MyApp");
    // The descriptor borrows the string's bytes, and its pointer type is not const, hence the
    // cast. It is used only while context is alive.
    smiOCTETS community{static_cast<smiUINT32>(context.size()),
                        reinterpret_cast<smiLPBYTE>(const_cast<char *>(context.data()))};
    const HSNMP_CONTEXT contextHandle = SnmpStrToContext(session, &community);
    const HSNMP_VBL list = makeList(session, oids);
    const HSNMP_PDU pdu = SnmpCreatePdu(session, type, requestId, errorStatus, errorIndex, list);
    const bool sent = SnmpSendMsg(session, source, destination, contextHandle, pdu) == SNMPAPI_SUCCESS;
    SnmpFreeEntity(source);
    SnmpFreeEntity(destination);
    SnmpFreeContext(contextHandle);
    SnmpFreePdu(pdu);
    SnmpFreeVbl(list);
    return sent;
}

} // namespace winsnmp_test
