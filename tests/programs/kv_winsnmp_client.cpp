// A second library client for the tests: gets one variable of an agent over and over, always
// with request id 999, for a given time, and writes what came back to a file:
//   started
//   reply <request id> <name>=<value>      (one line per notification received)
//   done <requests sent> <replies>
// Usage: kv_winsnmp_client <agent port> <oid> <milliseconds> <result file>
#include "common/winsnmp.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The session posts this message to the window when something is ready to be received.
constexpr UINT kNotification = WM_USER + 100;
int notifications = 0;

// Only counts. The message itself stays queued in the library until main() fetches it with
// receiveLine().
LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNotification) {
        ++notifications;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Serves both the window messages and Qt's events, so that neither starves while the client waits.
// The body runs at least once, and the time is checked only between rounds, so a call can last a
// little longer than asked.
void pump(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG msg{};
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (std::chrono::steady_clock::now() < deadline);
}

bool sendGet(HSNMP_SESSION session, const std::string &agent, const std::string &oidText)
{
    const HSNMP_ENTITY destination = SnmpStrToEntity(session, agent.c_str());
    char community[] = "public";
    // The length is 6, the letters of "public" without the terminating null.
    smiOCTETS octets{6, reinterpret_cast<smiLPBYTE>(community)};
    const HSNMP_CONTEXT context = SnmpStrToContext(session, &octets);
    smiOID oid{};
    SnmpStrToOid(oidText.c_str(), &oid);
    // A null value pointer suits a GET, which names the variable and leaves its value to the
    // agent.
    const HSNMP_VBL list = SnmpCreateVbl(session, &oid, nullptr);
    const HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_GET, 999, 0, 0, list);
    const bool sent = SnmpSendMsg(session, 0, destination, context, pdu) == SNMPAPI_SUCCESS;
    // Every handle made above is released on success and failure alike, and the OID's memory,
    // allocated by SnmpStrToOid, goes through SnmpFreeDescriptor.
    SnmpFreeEntity(destination);
    SnmpFreeContext(context);
    SnmpFreePdu(pdu);
    SnmpFreeVbl(list);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
    return sent;
}

// Takes one message from the session, so it is called once per notification. A failed receive
// still yields a line, which main() counts as a reply.
std::string receiveLine(HSNMP_SESSION session)
{
    HSNMP_PDU pdu = 0;
    if (!SnmpRecvMsg(session, nullptr, nullptr, nullptr, &pdu))
        return "recv-failed";
    smiINT type = 0, status = 0, index = 0;
    smiINT32 id = 0;
    HSNMP_VBL list = 0;
    SnmpGetPduData(pdu, &type, &id, &status, &index, &list);
    std::string line = "reply " + std::to_string(id);
    smiOID name{};
    smiVALUE value{};
    // Variable bindings count from one. If there is none to read, the line ends after the request
    // id, as in "reply 999".
    if (SnmpGetVb(list, 1, &name, &value)) {
        char nameText[128] = {}, valueText[256] = {};
        SnmpOidToStr(&name, sizeof nameText, nameText);
        KVWSNMPVALUETOSTR(&value, sizeof valueText, valueText);
        line += std::string(" ") + nameText + "=" + valueText;
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        SnmpFreeDescriptor(value.syntax, &value.value);
    }
    // SnmpGetPduData handed out a list of its own, which is freed separately from the PDU.
    SnmpFreeVbl(list);
    SnmpFreePdu(pdu);
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    QApplication application(argc, argv);
    const std::string agent = std::string("127.0.0.1:") + argv[1];
    const std::string oid = argv[2];
    const int duration = std::atoi(argv[3]);
    std::ofstream result(argv[4]);

    WNDCLASS wc{};
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = "KV_WINSNMP_CLIENT";
    RegisterClass(&wc);
    const HWND window = CreateWindow("KV_WINSNMP_CLIENT", "client", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
    // Untranslated mode makes the library take the agent string as an address and the context as
    // the literal community, which sendGet() relies on.
    if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) || !SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1))
        return 3;
    const HSNMP_SESSION session = SnmpOpen(window, kNotification);
    // endl flushes each line, so a test can follow the file while the client runs.
    result << "started" << std::endl;

    int sent = 0, received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!sendGet(session, agent, oid))
            break;
        ++sent;
        const int before = notifications;
        // Waits in steps of 10 ms, up to about 2 seconds, for a new notification. An unanswered
        // request still counts as sent, and the last wait may run past the deadline.
        for (int waited = 0; notifications == before && waited < 2000; waited += 10)
            pump(10);
        // Catches up with all notifications so far, which can be more than one if an earlier reply
        // came late.
        while (received < notifications) {
            result << receiveLine(session) << std::endl;
            ++received;
        }
    }
    pump(300); // anything that comes late still counts
    while (received < notifications) {
        result << receiveLine(session) << std::endl;
        ++received;
    }
    result << "done " << sent << " " << received << std::endl;
    SnmpClose(session);
    SnmpCleanup();
    return 0;
}
