// End-to-end tests of kv_traps: the real program offscreen, driven through its automation
// channel, receiving traps that snmptrap (and raw datagrams) send to the helper's trap port on
// loopback. Reports in the log are compared with text built from the report layout.
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"

#include "platform/winsnmp/ber.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

using namespace kvtest;

namespace {

// Ids of the menu items. The first test compares them, with their captions and popups, against the
// menu bar; the other tests send them as menucommand, or look them up in menuChecked.
constexpr int kMenuAbout = 40001;
constexpr int kMenuExit = 40003;
constexpr int kMenuKeepOnTop = 40005;
constexpr int kMenuLog = 40010;
constexpr int kMenuReceiveTraps = 40015;
constexpr int kMenuHelp = 40016;

// Control ids of the Trap Information dialog. Where a row has two fields, one id holds the raw
// number and a second its translation, such as kUpTimeTicks and kUpTimeText. kTemplate ties the
// ids to their places, and shownIn reads the trap's fields through them.
constexpr int kRequestId = 1005;
constexpr int kSourceNumber = 1006;
constexpr int kDestinationNumber = 1007;
constexpr int kContextNumber = 1008;
constexpr int kSourceAddress = 1011;
constexpr int kDestinationAddress = 1012;
constexpr int kUpTimeTicks = 1013;
constexpr int kUpTimeText = 1014;
constexpr int kCommunity = 1019;
constexpr int kVariables = 1026;
constexpr int kVariableValue = 1028;
constexpr int kEnterpriseNumber = 1030;
constexpr int kEnterpriseName = 1031;
constexpr int kTrapOid = 1032;
constexpr int kTrapCount = 1033;
constexpr int kTrapName = 1034;
constexpr int kLogBox = 1039;
constexpr int kKeepOnTopBox = 1041;

// The last number, 999, is the entry that database() lists by default, so a trap from this
// enterprise gets a name. v1Trap holds the same identifier as numbers; change the two together.
const std::string kEnterprise = "1.3.6.1.4.1.999";

// ---- the report layout, written out from its description ----------------------------------

std::string left(std::string text, std::size_t width)
{
    // resize pads a short text and cuts a long one, so a column keeps its width either way:
    // left("ab", 4) is "ab" and two blanks, left("abcdef", 4) is "abcd".
    text.resize(width, ' ');
    return text;
}

// Sets a text against the right edge of its column: right("FIELD", 10) is five blanks and the
// word.
std::string right(std::string text, std::size_t width)
{
    // The cut has to come first: with a text longer than the column, the unsigned width -
    // text.size() below would wrap to a huge count.
    if (text.size() > width)
        text.resize(width);
    // A text that fills the column exactly gets zero blanks and comes back unchanged.
    return std::string(width - text.size(), ' ') + text;
}

// One variable of a trap: its dotted identifier and its value, both as the text the dialog and the
// report show.
struct Binding {
    std::string name;
    std::string value;
};

// What a trap shows, field by field, in the dialog and in its report.
struct Shown {
    // Everything is kept as text because the dialog and the log are compared as text. A field a
    // test leaves alone stays empty, which is what a trap without enterprise fields is expected to
    // show.
    std::string requestId, sourceNumber, sourceAddress, destinationNumber, destinationAddress, contextNumber,
        community, upTimeTicks, upTimeText, trapOid, trapName, enterpriseNumber, enterpriseName;
    // The order matters to expectedReport, which writes the bindings as they stand here;
    // expectShown sorts a copy of the names for the list.
    std::vector<Binding> bindings; // bindings 3 to n-1, in binding order
};

// Builds the whole text one trap should add to the log, from its leading line break to its last
// one. Date and time are parameters because a test cannot know the second a trap arrived: callers
// pass the stamp reportsOf found in the same report, so the stamp is checked for its form and the
// rest character by character.
std::string expectedReport(const Shown &s, const std::string &date, const std::string &time)
{
    // The banner reportsOf cuts the log at. Its first line break belongs to the report, so a
    // report's text starts with an empty line.
    std::string r = "\r\n" + std::string(77, '*') + "\r\n\r\n";
    r += std::string(15, ' ') + "Trap received:  " + date + " " + time;
    // The headings are set to the right in columns of 10, 15 and 34, while the rows below are set
    // to the left in columns of their own; the two sets of widths are independent.
    r += "\r\n\r\n\r\n\r\n" + right("FIELD", 10) + right("VALUE", 15) + right("TRANSLATED VALUE", 34) + "\r\n";
    r += right("=====", 10) + right("=====", 15) + right("================", 34) + "\r\n\r\n\r\n";
    // The request id has no translated value, so its row stops after the second column instead of
    // being padded through the third.
    r += left("Request ID:", 19) + " " + left(s.requestId, 21) + " \r\n";
    // Label, raw value and translation of the rows that share one shape. "Destination Entity:" is
    // exactly 19 characters and fills the label column; a longer label would be cut by left.
    const std::pair<std::string, std::pair<std::string, std::string>> rows[] = {
        {"Source Entity:", {s.sourceNumber, s.sourceAddress}},
        {"Destination Entity:", {s.destinationNumber, s.destinationAddress}},
        {"Community:", {s.contextNumber, s.community}},
        {"sysUpTime:", {s.upTimeTicks, s.upTimeText}},
        {"snmpTrapOID:", {s.trapOid, s.trapName}},
        {"Enterprise:", {s.enterpriseNumber, s.enterpriseName}},
    };
    // A translation starts at column 42: 19 for the label, a blank, 21 for the value and a blank.
    // The continuation of a long enterprise name is indented by the same 42.
    for (const auto &[label, values] : rows)
        r += left(label, 19) + " " + left(values.first, 21) + " " + left(values.second, 33) + " \r\n";
    // The test is >= and not >, so a name of exactly 33 characters still brings a second line,
    // made of blanks alone; substr(33) is then empty and does not throw. One continuation is
    // written, so the layout holds 66 characters of a name.
    if (s.enterpriseName.size() >= 33)
        r += std::string(42, ' ') + left(s.enterpriseName.substr(33), 33) + "\r\n";
    // Without bindings the whole section goes, headings included, and the report ends after the
    // enterprise row.
    if (!s.bindings.empty()) {
        // The title and its underline are both 19 characters long, so the same width of 40 sets
        // them one above the other.
        r += "\r\n" + right("ADDITIONAL VARBINDS", 40) + "\r\n";
        r += right("========== ========", 40) + "\r\n\r\n";
        // These headings, too, are set to the right in widths of 9 and 16, apart from the 20 and
        // 56 of the rows below.
        r += right("NAME", 9) + right("VALUE", 16) + "\r\n";
        r += right("====", 9) + right("=====", 16) + "\r\n\r\n";
        // Bindings are written in the order the trap carried them, unlike the sorted list of the
        // dialog.
        for (const Binding &b : s.bindings) {
            // The name column cuts as well as pads: "1.3.6.1.2.1.2.2.1.1.3" has 21 characters and
            // loses its last digit here, while the dialog's list shows it whole.
            r += left(b.name, 20) + left(b.value.substr(0, 56), 56) + "\r\n";
            // Continues a value in pieces of 56 under the value column. A value of 56 characters
            // gets no further line, 57 gets one with a single character, and 113 gets two, with 56
            // and 1.
            for (std::size_t offset = 56; offset < b.value.size(); offset += 56)
                r += std::string(20, ' ') + left(b.value.substr(offset, 56), 56) + "\r\n";
        }
    }
    // Nothing follows the last row, so the next report's banner comes directly after it. A blank
    // line added here would break the exact comparisons.
    return r;
}

// The reports of a log after its header, each with the date and time it carries.
struct LoggedReport {
    // The text runs from a report's banner up to the next banner or the end of the log, so it can
    // be compared with expectedReport as it is.
    std::string text, date, time;
};

// Cuts a log at its banners. What stands before the first banner, the header line, is left out,
// and a log without a banner gives an empty vector.
std::vector<LoggedReport> reportsOf(const std::string &log)
{
    std::vector<LoggedReport> reports;
    // Must match the start of expectedReport. The line break in front is part of it: the header
    // and the previous report end with a line break of their own, and the search matches the one
    // directly before the asterisks.
    const std::string banner = "\r\n" + std::string(77, '*') + "\r\n";
    std::size_t at = log.find(banner);
    while (at != std::string::npos) {
        // The search goes on behind the banner just found; from the same place it would find that
        // one again and the loop would not end.
        std::size_t next = log.find(banner, at + banner.size());
        LoggedReport report;
        // For the last report there is no next banner, and npos as the length takes the rest of
        // the log.
        report.text = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::smatch m;
        // The stamp must have the form two digits by two digits. Without one, date and time stay
        // empty.
        if (std::regex_search(report.text, m, std::regex(R"(Trap received:  (\d\d/\d\d/\d\d) (\d\d:\d\d:\d\d))"))) {
            report.date = m[1];
            report.time = m[2];
        }
        // A report with no proper stamp is kept too, so it still counts and its text still reaches
        // the caller's comparison.
        reports.push_back(report);
        at = next;
    }
    return reports;
}

// Counts the stamp lines rather than cutting the log up, which suits the waits that read the file
// again and again. The "Traps lost:" lines of the storm test do not contain the searched text and
// are not counted.
std::size_t reportCount(const std::string &log)
{
    // An empty log, or one with just its header, gives 0.
    std::size_t count = 0;
    for (std::size_t at = log.find("Trap received: "); at != std::string::npos; at = log.find("Trap received: ", at + 1))
        ++count;
    return count;
}

// ---- sending -------------------------------------------------------------------------------

// The request id of the first message a "snmptrap -d" dump shows.
std::optional<std::int32_t> requestIdOfDump(const std::string &dump)
{
    // The bytes of the first datagram, gathered over as many rows as the dump spreads it.
    std::vector<std::uint8_t> bytes;
    std::istringstream lines(dump);
    std::string line;
    // A row is a four-digit offset, a colon and pairs of upper-case hex digits with blanks after
    // each. The group captures the pairs alone, so the offset is not taken for data.
    static const std::regex row(R"(^\d{4}: ((?:[0-9A-F]{2} +)+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) {
            // Lines before the first row are skipped; after it, the first line that is no row ends
            // the datagram. The answer snmpinform also dumps must not be appended to the request.
            if (!bytes.empty())
                break; // the end of the first datagram
            continue;
        }
        // Splitting at white space makes the number of blanks between pairs unimportant; stoi with
        // base 16 then turns "2E" into 46.
        std::istringstream hex(m[1].str());
        std::string pair;
        while (hex >> pair)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
    }
    // Reading the id needs a full decode, because its place in the datagram depends on the lengths
    // of the fields before it.
    auto decoded = kv::snmp::decode(bytes.data(), bytes.size());
    if (!decoded.message)
        return std::nullopt;
    // The id is signed here; tests cast it to unsigned before comparing it with the dialog.
    return decoded.message->pdu.requestId;
}

// Sends one datagram to loopback from a socket that lives for this call, so an answer cannot be
// read; the test of unusual shapes keeps its own socket for that. The result says nothing about
// arrival: callers wait for the trap count or the log. An empty vector sends a datagram of length
// zero.
void sendDatagram(int port, const std::vector<std::uint8_t> &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port and address go on the wire in network byte order, hence htons here and htonl below.
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    ::close(fd);
}

std::vector<std::uint8_t> v1Trap(std::uint32_t upTime, std::int32_t specific)
{
    kv::snmp::Message message;
    message.version = kv::snmp::Version::V1;
    message.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    message.pdu.type = kv::snmp::pdu_type::V1Trap;
    // The same identifier as kEnterprise, as numbers.
    message.pdu.enterprise = {1, 3, 6, 1, 4, 1, 999};
    message.pdu.agentAddress[0] = 127;
    message.pdu.agentAddress[3] = 1;
    // Generic trap 6 means enterprise-specific in SNMPv1; it is the value that gives specificTrap
    // its meaning.
    message.pdu.genericTrap = 6;
    message.pdu.specificTrap = specific;
    message.pdu.timeStamp = upTime;
    return kv::snmp::encode(message);
}

// Makes a binding of a chosen syntax without checking that the value fits it, which lets a test
// put an Integer where TimeTicks belongs. Numeric callers leave oid out; identifier callers pass 0
// as the number.
kv::snmp::VarBind binding(std::vector<std::uint32_t> name, std::uint32_t syntax, std::uint64_t number,
                          std::vector<std::uint32_t> oid = {})
{
    kv::snmp::VarBind result{std::move(name), {}};
    result.value.syntax = syntax;
    // The number goes into the signed and the unsigned field, so the caller need not know which of
    // them a syntax uses. An octet string's bytes are not set here: the storm test fills them
    // afterwards.
    result.value.integer = static_cast<std::int64_t>(number);
    result.value.unsignedValue = number;
    result.value.oid = std::move(oid);
    return result;
}

// An SNMPv2c trap or inform with the bindings as given, in whatever shape.
std::vector<std::uint8_t> v2Notification(std::uint8_t type, std::vector<kv::snmp::VarBind> bindings)
{
    // The bindings are passed on as they are: none, one, or in an order no well-behaved sender
    // would use.
    kv::snmp::Message message;
    message.version = kv::snmp::Version::V2c;
    message.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    message.pdu.type = type;
    // A fixed request id, which the test of unusual shapes expects back in the response to an
    // inform. Change both together.
    message.pdu.requestId = 4711;
    message.pdu.bindings = std::move(bindings);
    return kv::snmp::encode(message);
}

// Gives a generic trap number, also one outside the range 0 to 6 that SNMPv1 defines, such as 7 or
// -1.
std::vector<std::uint8_t> v1GenericTrap(std::int32_t generic, std::uint32_t upTime)
{
    // Takes the message of v1Trap back apart so that one field can be changed. The two calls have
    // the same arguments and so the same length, and both temporaries live until decode has
    // returned.
    auto decoded = kv::snmp::decode(v1Trap(upTime, 0).data(), v1Trap(upTime, 0).size());
    // The specific number stays 0 from the call above, so the trap differs from the others in its
    // generic number and uptime alone.
    decoded.message->pdu.genericTrap = generic;
    return kv::snmp::encode(*decoded.message);
}

// Gives each test its own folders, port and receiver. The receiver is not started in a SetUp: a
// test calls start first, with the database it wants, and the other helpers rely on receiver and
// mainWindow being set by then.
class TrapReceiver : public ::testing::Test {
protected:
    // The configuration text for start. The enterprise lines are put directly before the next
    // section heading, so an argument must end with a line break. The address and the test's own
    // port keep the traps on loopback.
    std::string database(const std::string &enterprises = "999=Kovrane demo\n") const
    {
        return "[Enterprises]\n" + enterprises + "[Errors]\nSNMPErrorLogFileName=\nWINSNMPErrorLogFileName=\n" +
               "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(trapPort) + "\n";
    }

    // Returns void because the ASSERT macros leave the function they stand in with a plain return.
    void start(const std::string &ini)
    {
        // The file has to be there before the program is started, since the port it names is the
        // one the wait below looks for.
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        receiver = std::make_unique<Program>("kv_traps", dirs);
        // Kept for the whole test: menu commands, the menu's ticks and openDialog all address this
        // window.
        mainWindow = mainWindowOf(*receiver);
        ASSERT_NE(mainWindow, 0);
        // The helper opens the trap port once the receiver has registered.
        ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); })) << "trap port " << trapPort << " never opened";
    }

    // Static and with the program as a parameter, so that it serves the second receiver of
    // TwoReceiversBothGetEveryTrap too.
    static int mainWindowOf(Program &program) { return program.mainWindow("KV_TRAPS"); }

    // Opens the dialog through the menu item Receive Traps and gives its window handle. Tests open
    // it before they send, because the fields fill with the next trap that arrives.
    int openDialog(Program &program, int window)
    {
        return program.openDialog(window, kMenuReceiveTraps, "Trap Information");
    }
    // The short form for the fixture's own receiver.
    int openDialog() { return openDialog(*receiver, mainWindow); }

    // Switches the log on through the menu into the file (the default extension added).
    void logTo(Program &program, int window, const std::filesystem::path &path)
    {
        // With the log off, this command opens the file dialog.
        program.act({{"op", "menucommand"}, {"hwnd", window}, {"id", kMenuLog}});
        auto fileDialog = program.waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        ASSERT_TRUE(fileDialog);
        // Returns once the path is handed over. An overwrite prompt or an error box is left to the
        // caller, and so is waiting for the file: a path that already exists needs a "Yes" before
        // the log starts.
        program.act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", path.string()}});
    }

    // Runs snmptrap without a shell, so a value such as "disk full" stays one argument. The first
    // argument must be the version option; the remaining ones follow the address, where the tool
    // expects the trap itself.
    CommandResult snmptrap(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv = {"snmptrap", "-Ln", arguments[0], "-c", "public",
                                         "127.0.0.1:" + std::to_string(trapPort)};
        // Starts at the second argument, because the first already stands before the community.
        argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
        return runCommand(argv);
    }

    // Sends with snmptrap (or another of the tools) -d and gives the request id the first
    // datagram carried. The first argument holds the options, the others are quoted.
    std::int32_t snmptrapWithRequestId(const std::vector<std::string> &arguments, const std::string &tool = "snmptrap")
    {
        // Goes through a shell for two reasons: the first argument may hold several options, such
        // as "-v2c -r 0 -t 3", that have to be split, and the dump on standard error has to be
        // joined to the output that is searched.
        std::string command = tool + " -d -Le " + arguments[0] + " -c public 127.0.0.1:" + std::to_string(trapPort);
        // The quotes keep values with blanks together and empty ones present; an argument must not
        // hold a single quote itself.
        for (std::size_t i = 1; i < arguments.size(); ++i)
            command += " '" + arguments[i] + "'";
        CommandResult result = runCommand({"sh", "-c", command + " 2>&1"});
        EXPECT_EQ(result.status, 0) << result.out;
        auto id = requestIdOfDump(result.out);
        EXPECT_TRUE(id) << result.out;
        // A missing id has already failed the expectation above; -1 merely lets the test run on to
        // its other checks.
        return id.value_or(-1);
    }

    // The tick of a menu item as the menu bar shows it when opened; nullopt when it is missing.
    std::optional<bool> menuChecked(int id)
    {
        // The menu is asked for anew at each call, so the tick is the current one. A missing item
        // gives nullopt, which equals neither true nor false and so fails either expectation.
        json menu = receiver->act({{"op", "menu"}, {"hwnd", mainWindow}});
        for (const json &item : menu["items"])
            if (item["id"] == id)
                return item["checked"].get<bool>();
        return std::nullopt;
    }

    // Waits until the count reads exactly this number; a count already beyond it does not match
    // and ends in a timeout. The number is the total since the receiver started, not since the
    // dialog was opened.
    bool waitCount(Program &program, int dialog, int count, std::chrono::milliseconds timeout = 10s)
    {
        return program.waitControl(
            dialog, kTrapCount, [count](const json &c) { return c["text"] == std::to_string(count); }, timeout);
    }
    // The short form for the fixture's own receiver.
    bool waitCount(int dialog, int count) { return waitCount(*receiver, dialog, count); }

    // What the dialog shows, in the fields of a Shown.
    Shown shownIn(int dialog)
    {
        // Reads the fields one after another, so a trap arriving in between could mix two of them.
        // Tests therefore wait with waitCount and send nothing more until they have read. The
        // bindings stay empty: expectShown reads the list itself.
        Shown s;
        s.requestId = receiver->text(dialog, kRequestId);
        s.sourceNumber = receiver->text(dialog, kSourceNumber);
        s.sourceAddress = receiver->text(dialog, kSourceAddress);
        s.destinationNumber = receiver->text(dialog, kDestinationNumber);
        s.destinationAddress = receiver->text(dialog, kDestinationAddress);
        s.contextNumber = receiver->text(dialog, kContextNumber);
        s.community = receiver->text(dialog, kCommunity);
        s.upTimeTicks = receiver->text(dialog, kUpTimeTicks);
        s.upTimeText = receiver->text(dialog, kUpTimeText);
        s.trapOid = receiver->text(dialog, kTrapOid);
        s.trapName = receiver->text(dialog, kTrapName);
        s.enterpriseNumber = receiver->text(dialog, kEnterpriseNumber);
        s.enterpriseName = receiver->text(dialog, kEnterpriseName);
        return s;
    }

    // The fields every trap from snmptrap on loopback shares; handle numbers as the dialog shows them.
    Shown fromLoopback(const Shown &shown)
    {
        // The starting point of an expectation: a test adds the request id, uptime, trap and
        // enterprise. The handle numbers cannot be foreseen, so they are copied from the dialog;
        // comparing the report with this Shown then checks that the log carries the same numbers
        // the dialog does.
        Shown s;
        s.sourceAddress = "127.0.0.1";
        s.destinationAddress = "127.0.0.1";
        s.community = "public";
        s.sourceNumber = shown.sourceNumber;
        s.destinationNumber = shown.destinationNumber;
        s.contextNumber = shown.contextNumber;
        return s;
    }

    // Compares the dialog with an expectation field by field, so a failure names the field that
    // differs.
    void expectShown(int dialog, const Shown &expected)
    {
        Shown shown = shownIn(dialog);
        EXPECT_EQ(shown.requestId, expected.requestId);
        EXPECT_EQ(shown.sourceAddress, expected.sourceAddress);
        EXPECT_EQ(shown.destinationAddress, expected.destinationAddress);
        EXPECT_EQ(shown.community, expected.community);
        EXPECT_EQ(shown.upTimeTicks, expected.upTimeTicks);
        EXPECT_EQ(shown.upTimeText, expected.upTimeText);
        EXPECT_EQ(shown.trapOid, expected.trapOid);
        EXPECT_EQ(shown.trapName, expected.trapName);
        EXPECT_EQ(shown.enterpriseNumber, expected.enterpriseNumber);
        EXPECT_EQ(shown.enterpriseName, expected.enterpriseName);
        // These numbers were copied from the dialog, so comparing them would prove nothing. Their
        // form is checked instead: a positive decimal number, which rules out an empty field and
        // "0".
        for (const std::string &number : {shown.sourceNumber, shown.destinationNumber, shown.contextNumber})
            EXPECT_TRUE(std::regex_match(number, std::regex("[1-9][0-9]*"))) << number;

        // The list holds the names sorted and selects the first; the value is that binding's.
        std::vector<std::string> names;
        // Names are put in order as text, not number by number: "1.3.6.1.2.1.2.2.1.1.3" comes
        // before "1.3.6.1.4.1.999.2.1" because "2" is less than "4" at the first difference.
        for (const Binding &b : expected.bindings)
            names.push_back(b.name);
        std::sort(names.begin(), names.end());
        // The list is read as a whole control, since its items and its selection are both needed.
        auto list = receiver->control(dialog, kVariables);
        ASSERT_TRUE(list);
        EXPECT_EQ((*list)["items"], json(names));
        // Without bindings there is no first name to look up, and the value field must have been
        // cleared, also when the trap before left a value there.
        if (names.empty()) {
            EXPECT_EQ(receiver->text(dialog, kVariableValue), "");
        } else {
            EXPECT_EQ((*list)["sel"], 0);
            // Looks the value up through the name, since sorting has lost the binding's position.
            // The search always succeeds: names[0] was taken from these same bindings.
            auto first = std::find_if(expected.bindings.begin(), expected.bindings.end(),
                                      [&](const Binding &b) { return b.name == names[0]; });
            EXPECT_EQ(receiver->text(dialog, kVariableValue), first->value);
        }
    }

    // Picked for each test, so that the database, the wait in start and the senders agree on one
    // port.
    int trapPort = freeUdpPort();
    TestDirs dirs;
    // Declared after dirs and so destroyed before it: the program is gone by the time its folders
    // are.
    std::unique_ptr<Program> receiver;
    int mainWindow = 0;
};

// ---- start-up, menu and dialog -------------------------------------------------------------

// Where the template puts each control, in dialog units (x, y, width, height).
const TemplateControl kTemplate[] = {
    {-1, "Request ID:", 4, 6, 64, 8},           {kRequestId, "", 69, 4, 56, 12},
    {-1, "Trap Count:", 4, 22, 64, 8},          {kTrapCount, "", 69, 20, 56, 12},
    {-1, "Source Entity:", 4, 38, 64, 8},       {kSourceNumber, "", 69, 36, 56, 12},
    {kSourceAddress, "", 132, 36, 100, 12},     {-1, "Destination Entity:", 4, 54, 64, 8},
    {kDestinationNumber, "", 69, 52, 56, 12},   {kDestinationAddress, "", 132, 52, 100, 12},
    {-1, "Community String:", 4, 70, 64, 8},    {kContextNumber, "", 69, 68, 56, 12},
    {kCommunity, "", 132, 68, 100, 12},         {-1, "sysUpTime:", 4, 86, 64, 8},
    {kUpTimeTicks, "", 69, 84, 56, 12},         {kUpTimeText, "", 132, 84, 100, 12},
    {-1, "snmpTrapOID:", 4, 102, 64, 8},        {kTrapOid, "", 69, 100, 56, 12},
    {kTrapName, "", 132, 100, 100, 12},         {-1, "Enterprise:", 4, 118, 64, 8},
    {kEnterpriseNumber, "", 69, 116, 56, 12},   {kEnterpriseName, "", 132, 116, 100, 12},
    {-1, "Variables:", 4, 134, 64, 8},          {kVariables, "", 69, 132, 56, 0},
    {kVariableValue, "", 132, 132, 100, 12},    {kKeepOnTopBox, "Keep On Top", 4, 149, 56, 10},
    {kLogBox, "Log...", 69, 149, 40, 10},       {2, "Cancel", 182, 146, 50, 14},
};

// Checks the state before the first trap: the window and its menu, then a dialog whose fields and
// boxes are empty.
TEST_F(TrapReceiver, StartsWithItsMenuAndAnEmptyDialogLaidOutAsTheTemplate)
{
    start(database());
    // Collects over the whole list of windows; a single window has to satisfy handle, title and
    // visibility together.
    bool titled = false;
    for (const json &w : receiver->windows())
        titled |= w["hwnd"] == mainWindow && w["title"] == "KV_TRAPS" && w["visible"] == true;
    EXPECT_TRUE(titled);

    // The menu comes as a flat list in which each item names its popup, so order, grouping,
    // captions and ids can be compared in one go.
    json menu = receiver->act({{"op", "menu"}, {"hwnd", mainWindow}});
    std::vector<std::tuple<std::string, std::string, int>> items;
    for (const json &item : menu["items"])
        items.emplace_back(item["popup"], item["text"], item["id"]);
    // A vector is compared in order, so an item moved within its popup fails the test as a missing
    // one does.
    EXPECT_EQ(items, (std::vector<std::tuple<std::string, std::string, int>>{
                         {"&File", "&Log...", kMenuLog},
                         {"&File", "&Receive Traps...", kMenuReceiveTraps},
                         {"&File", "E&xit", kMenuExit},
                         {"Options", "&Keep on top", kMenuKeepOnTop},
                         {"&Help", "&Contents", kMenuHelp},
                         {"&Help", "&About...", kMenuAbout},
                     }));
    expectScreenshot(*receiver, mainWindow, "kv_traps-main.png");

    int dialog = openDialog();
    // A fatal failure inside the layout check ends only that helper; this macro ends the test as
    // well. The lambda adds checks on the state of each control to those on its place.
    ASSERT_NO_FATAL_FAILURE(
        expectLaidOutAsTemplate(*receiver, dialog, kTemplate, [](const json &c, const TemplateControl &t) {
            // The fields show traps and take no input, and none has arrived yet.
            if (c["class"] == "Edit") {
                EXPECT_EQ(c["readonly"], true);
                EXPECT_EQ(c["text"], "");
            }
            // Keep On Top and Log are buttons with a tick, and both start off. Id 2, Cancel, is
            // left out because it is no check box.
            if (c["class"] == "Button" && t.id != 2) {
                EXPECT_EQ(c["checked"], false);
            }
        }));
    EXPECT_EQ((*receiver->control(dialog, kVariables))["items"], json::array());
}

TEST_F(TrapReceiver, AboutAndHelpOpenTheKitsBoxAndHelp)
{
    start(database());
    receiver->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAbout}});
    // The kind has to be asked for, because the main window bears the same title.
    auto about = receiver->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "KV_TRAPS"; });
    ASSERT_TRUE(about);
    receiver->act({{"op", "click"}, {"hwnd", (*about)["hwnd"]}, {"id", 1}});
    receiver->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuHelp}});
    EXPECT_TRUE(receiver->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; }));
}

// ---- traps from snmptrap, shown and reported ------------------------------------------------

TEST_F(TrapReceiver, SnmpV1AndV2cTrapsAreShownAndReportedAsTheLayoutSays)
{
    start(database());
    // logTo is given "traps" without an extension below, and this is the name the file must get.
    const std::filesystem::path logPath = dirs.work() / "traps.log";
    logTo(*receiver, mainWindow, dirs.work() / "traps");
    int dialog = openDialog();
    // The log was switched on through the menu before the dialog existed; its box must show that
    // state when it opens.
    ASSERT_EQ((*receiver->control(dialog, kLogBox))["checked"], true);
    // Expectations in the order of sending, compared with the reports of the log at the end.
    std::vector<Shown> sent;

    // An SNMPv1 coldStart: no request id of its own, no enterprise fields, no further bindings.
    ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", "12345"}).status, 0);
    // Reading before the count has changed could still find the fields of the trap before.
    ASSERT_TRUE(waitCount(dialog, 1));
    Shown coldStart = fromLoopback(shownIn(dialog));
    coldStart.requestId = "0";
    coldStart.upTimeTicks = "12345";
    // Ticks are hundredths of a second: 12345 is 123.45 seconds, so 0 days, 0 hours, 2 minutes and
    // 3.45 seconds.
    coldStart.upTimeText = "0,0:2:3.45";
    // A generic SNMPv1 trap n is shown as 1.3.6.1.6.3.1.1.5 followed by n + 1, so coldStart, which
    // is 0, ends in 1.
    coldStart.trapOid = "1.3.6.1.6.3.1.1.5.1";
    coldStart.trapName = "coldStart";
    expectShown(dialog, coldStart);
    sent.push_back(coldStart);

    // An enterprise-specific SNMPv1 trap with two bindings of different types; the list shows
    // the lower name first and its value, whatever the binding order.
    ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "6", "5", "4242", "1.3.6.1.4.1.999.2.1", "s", "disk full",
                        "1.3.6.1.2.1.2.2.1.1.3", "i", "3"})
                  .status,
              0);
    ASSERT_TRUE(waitCount(dialog, 2));
    Shown specific = fromLoopback(shownIn(dialog));
    specific.requestId = "0";
    specific.upTimeTicks = "4242";
    specific.upTimeText = "0,0:0:42.42";
    // An enterprise-specific trap is the enterprise, a 0 and the specific number: 999, 0 and 5.
    specific.trapOid = "1.3.6.1.4.1.999.0.5";
    specific.trapName = "enterpriseSpecific";
    specific.enterpriseNumber = "999";
    specific.enterpriseName = "Kovrane demo";
    // In the order sent, as the report needs it. The dialog is still expected to show "3", the
    // value of the name that sorts first.
    specific.bindings = {{"1.3.6.1.4.1.999.2.1", "disk full"}, {"1.3.6.1.2.1.2.2.1.1.3", "3"}};
    expectShown(dialog, specific);
    sent.push_back(specific);
    expectScreenshot(*receiver, dialog, "kv_traps-dialog.png");

    // An enterprise the database does not list is named "0".
    ASSERT_EQ(snmptrap({"-v1", "1.3.6.1.4.1.4242", "127.0.0.1", "6", "1", "1"}).status, 0);
    ASSERT_TRUE(waitCount(dialog, 3));
    Shown unlisted = fromLoopback(shownIn(dialog));
    unlisted.requestId = "0";
    unlisted.upTimeTicks = "1";
    // The hundredths are written as a plain number without a leading zero: one tick reads 0.1, not
    // 0.01.
    unlisted.upTimeText = "0,0:0:0.1";
    unlisted.trapOid = "1.3.6.1.4.1.4242.0.1";
    unlisted.trapName = "enterpriseSpecific";
    unlisted.enterpriseNumber = "4242";
    unlisted.enterpriseName = "0";
    expectShown(dialog, unlisted);
    sent.push_back(unlisted);

    // An SNMPv2c linkDown with three bindings of its own: its request id, and every binding
    // shown, the last one too.
    std::int32_t requestId = snmptrapWithRequestId({"-v2c", "8640001", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.2",
                                                    "i", "2", "1.3.6.1.2.1.2.2.1.2.2", "s", "eth1",
                                                    "1.3.6.1.2.1.1.5.0", "s", "edge-router"});
    ASSERT_TRUE(waitCount(dialog, 4));
    Shown linkDown = fromLoopback(shownIn(dialog));
    // The receiver shows a request id as an unsigned number, so a negative one such as -1 would
    // read 4294967295.
    linkDown.requestId = std::to_string(static_cast<std::uint32_t>(requestId));
    linkDown.upTimeTicks = "8640001";
    // A day is 8640000 ticks; one more gives 1 day and the single hundredth.
    linkDown.upTimeText = "1,0:0:0.1";
    linkDown.trapOid = "1.3.6.1.6.3.1.1.5.3";
    linkDown.trapName = "linkDown";
    linkDown.bindings = {{"1.3.6.1.2.1.2.2.1.1.2", "2"}, {"1.3.6.1.2.1.2.2.1.2.2", "eth1"}, {"1.3.6.1.2.1.1.5.0", "edge-router"}};
    expectShown(dialog, linkDown);
    sent.push_back(linkDown);

    // Read as soon as the fourth count shows, with no further wait, so the test also requires a
    // report to be in the file by the time its trap is counted.
    const std::string log = readFile(logPath);
    // rfind with position 0 looks at the start of the text alone, which makes this a test of the
    // log's first line.
    ASSERT_EQ(log.rfind("KV_TRAPS Log\r\n", 0), 0u) << log;
    std::vector<LoggedReport> reports = reportsOf(log);
    // Has to be fatal: the loop below uses one index for both vectors.
    ASSERT_EQ(reports.size(), sent.size()) << log;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i + 1));
        EXPECT_EQ(reports[i].text, expectedReport(sent[i], reports[i].date, reports[i].time));
    }
    // The header and the cut reports together must make up the whole file. This finds stray text
    // between the header and the first banner, which reportsOf leaves out.
    EXPECT_EQ(log.size(), std::string("KV_TRAPS Log\r\n").size() + [&] {
        std::size_t total = 0;
        for (const LoggedReport &r : reports)
            total += r.text.size();
        return total;
    }());
    // The mask keeps the read, write and execute bits and drops the special ones. A newly created
    // log must be readable and writable by its owner alone.
    EXPECT_EQ(std::filesystem::status(logPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(receiver->messageBoxes().empty());
}

// A sender's control bytes in the community and in a value show as \xHH in the dialog and the
// report: the log gets no line the sender wrote, and no escape sequence for a terminal.
TEST_F(TrapReceiver, ControlBytesOfACommunityAndAValueShowAsHexEscapes)
{
    start(database());
    const std::filesystem::path logPath = dirs.work() / "traps.log";
    logTo(*receiver, mainWindow, logPath);
    const int dialog = openDialog();
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath) == "KV_TRAPS Log\r\n"; }));
    ASSERT_EQ(runCommand({"snmptrap", "-Ln", "-v2c", "-c", "pub\r\nlic\x1b[2J", "127.0.0.1:" + std::to_string(trapPort),
                          "1", "1.3.6.1.6.3.1.1.5.1", "1.3.6.1.2.1.1.5.0", "s", "two\r\nlines"})
                  .status,
              0);
    ASSERT_TRUE(waitCount(dialog, 1));
    Shown expected = fromLoopback(shownIn(dialog));
    expected.community = "pub\\x0d\\x0alic\\x1b[2J";
    expected.requestId = shownIn(dialog).requestId;
    expected.upTimeTicks = "1";
    expected.upTimeText = "0,0:0:0.1";
    expected.trapOid = "1.3.6.1.6.3.1.1.5.1";
    expected.trapName = "coldStart";
    expected.bindings = {{"1.3.6.1.2.1.1.5.0", "two\\x0d\\x0alines"}};
    expectShown(dialog, expected);
    ASSERT_TRUE(waitUntil([&] { return reportsOf(readFile(logPath)).size() == 1; }));
    const std::vector<LoggedReport> reports = reportsOf(readFile(logPath));
    EXPECT_EQ(reports[0].text, expectedReport(expected, reports[0].date, reports[0].time));
}

TEST_F(TrapReceiver, InformIsAnsweredAndShownAndReportedAsATrap)
{
    start(database());
    logTo(*receiver, mainWindow, dirs.work() / "informs");
    int dialog = openDialog();

    // snmpinform ends with 0 only once the response came; without retries, the first must have.
    std::int32_t requestId = snmptrapWithRequestId(
        {"-v2c -r 0 -t 3", "4242", "1.3.6.1.6.3.1.1.5.4", "1.3.6.1.2.1.2.2.1.1.2", "i", "2"}, "snmpinform");
    // The tool's exit status has shown that the inform was answered; this shows that it also
    // reached the dialog.
    ASSERT_TRUE(waitCount(dialog, 1));
    Shown linkUp = fromLoopback(shownIn(dialog));
    linkUp.requestId = std::to_string(static_cast<std::uint32_t>(requestId));
    linkUp.upTimeTicks = "4242";
    // 4242 hundredths of a second are 42.42 seconds.
    linkUp.upTimeText = "0,0:0:42.42";
    linkUp.trapOid = "1.3.6.1.6.3.1.1.5.4";
    linkUp.trapName = "linkUp";
    linkUp.bindings = {{"1.3.6.1.2.1.2.2.1.1.2", "2"}};
    expectShown(dialog, linkUp);

    std::vector<LoggedReport> reports = reportsOf(readFile(dirs.work() / "informs.log"));
    // One inform must give one report, although a response was sent as well.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, expectedReport(linkUp, reports[0].date, reports[0].time));
    // No box for its PDU type: a burst of informs must not stack boxes.
    EXPECT_TRUE(receiver->messageBoxes().empty());
}

TEST_F(TrapReceiver, ManyBindingsLongValuesAndALongEnterpriseNameArePlacedAndContinued)
{
    // Exactly as wide as the report's column for translations, so the cut falls between this name
    // and the rest appended below.
    const std::string longName = "Kovrane Network Software Division"; // 33 characters
    const std::string fortyName = longName + " Seven7";                // 40 characters
    // The database entry of 999 is replaced by the long name before the receiver starts.
    start(database("999=" + fortyName + "\n"));
    logTo(*receiver, mainWindow, dirs.work() / "long");
    int dialog = openDialog();

    // Nine bindings of its own: twelve in the SNMPv2 form, of which bindings 3 to 9 show.
    const std::size_t lengths[] = {56, 57, 112, 113, 1, 2, 3, 4, 5};
    std::vector<std::string> arguments = {"-v1", kEnterprise, "127.0.0.1", "6", "9", "8640001"};
    std::vector<Binding> bindings;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        // The text starts with a different letter for each binding and runs on through the
        // alphabet, so a line cut at the wrong place, or taken from another binding, does not
        // compare equal.
        std::string value;
        for (std::size_t c = 0; c < lengths[i]; ++c)
            value += static_cast<char>('a' + (c + i) % 26);
        bindings.push_back({"1.3.6.1.4.1.999.3." + std::to_string(i + 1), value});
        arguments.insert(arguments.end(), {bindings.back().name, "s", value});
    }
    ASSERT_EQ(snmptrap(arguments).status, 0);
    ASSERT_TRUE(waitCount(dialog, 1));

    Shown expected = fromLoopback(shownIn(dialog));
    expected.requestId = "0";
    expected.upTimeTicks = "8640001";
    expected.upTimeText = "1,0:0:0.1";
    expected.trapOid = "1.3.6.1.4.1.999.0.9";
    expected.trapName = "enterpriseSpecific";
    expected.enterpriseNumber = "999";
    expected.enterpriseName = fortyName;
    // Bindings 1 and 2 are the uptime and the trap, so 3 to 9 are the first seven of this trap's
    // own. The lengths among them put values just at and just over one and two lines of 56.
    expected.bindings.assign(bindings.begin(), bindings.begin() + 7);
    expectShown(dialog, expected);
    // Another name picked in the list changes nothing until the next trap.
    receiver->act({{"op", "select"}, {"hwnd", dialog}, {"id", kVariables}, {"index", 3}});
    // The expected result is that nothing changes, which leaves no event to wait for; the pause
    // gives a wrong change time to show.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(receiver->text(dialog, kVariableValue), bindings[0].value);

    std::vector<LoggedReport> reports = reportsOf(readFile(dirs.work() / "long.log"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, expectedReport(expected, reports[0].date, reports[0].time));
    // States the continuation line by itself as well: 33 characters stand in the row, and the
    // remaining seven, blank included, follow under column 42.
    EXPECT_NE(reports[0].text.find(std::string(42, ' ') + left(" Seven7", 33) + "\r\n"), std::string::npos);
}

// ---- the log switch -------------------------------------------------------------------------

TEST_F(TrapReceiver, LogSwitchPromptsBeforeOverwritingAndStartsTheFileAgain)
{
    start(database());
    const std::filesystem::path logPath = dirs.work() / "again.log";
    // The file exists beforehand with contents and wide permissions, so that the prompt, the
    // emptying and the narrowing of permissions can be seen.
    std::ofstream(logPath) << "old contents\r\n";
    namespace fs = std::filesystem;
    fs::permissions(logPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::group_write | fs::perms::others_read);

    logTo(*receiver, mainWindow, logPath);
    // logTo has handed over the path of an existing file, and the log does not start until this
    // prompt is answered.
    auto prompt = receiver->waitMessageBox();
    ASSERT_TRUE(prompt);
    receiver->act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
    // Equality with the bare header shows that the old contents are gone, not just that a header
    // was added.
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath) == "KV_TRAPS Log\r\n"; }));
    EXPECT_EQ(menuChecked(kMenuLog), true);
    // The file will hold community strings: others may no longer read it.
    EXPECT_EQ(fs::status(logPath).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    int dialog = openDialog();
    ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", "1"}).status, 0);
    ASSERT_TRUE(waitCount(dialog, 1));
    // The report must be in the file before the switch goes off, or the count of 1 below could not
    // be relied on.
    ASSERT_TRUE(waitUntil([&] { return reportCount(readFile(logPath)) == 1; }));

    // Off: the next trap is not written. On again with the same file: it starts anew.
    receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", "2"}).status, 0);
    ASSERT_TRUE(waitCount(dialog, 2));
    // The dialog has counted trap 2, so the receiver has dealt with it, and the log still holds
    // trap 1 alone.
    EXPECT_EQ(reportCount(readFile(logPath)), 1u);
    receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    auto fileDialog = receiver->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    receiver->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    prompt = receiver->waitMessageBox();
    ASSERT_TRUE(prompt);
    receiver->act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
    // The report of trap 1 has to be gone too: choosing the same file again empties it instead of
    // appending.
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath) == "KV_TRAPS Log\r\n"; }));
    ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", "3"}).status, 0);
    ASSERT_TRUE(waitUntil([&] { return reportCount(readFile(logPath)) == 1; }));
    // Shows that the report is that of trap 3. The ten blanks are the label padded from 10 to 19
    // characters and the separator; the blank after the digit rules out a longer number.
    EXPECT_NE(readFile(logPath).find("sysUpTime:          3 "), std::string::npos);

    // A cancelled choice leaves logging off and the box unticked.
    receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    // The first click switched the log off and this one asks for a file again, so the cancel below
    // meets a switch-on in progress.
    receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    fileDialog = receiver->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    receiver->act({{"op", "cancelfile"}, {"hwnd", (*fileDialog)["hwnd"]}});
    // Cancelling unticks the box some time later, hence the wait. A missing box counts as not yet
    // unticked, so it ends in a timeout.
    EXPECT_TRUE(receiver->waitControls(dialog, [](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kLogBox)
                return c["checked"] == false;
        return false;
    }));
}

// While the file dialog of a switch-on is open, logging is on already: a trap goes to the log
// an earlier switch-off left open, and without one it is written nowhere, with no box.
TEST_F(TrapReceiver, TrapsWhileTheLogFileIsChosenGoToTheLogLeftOpen)
{
    start(database());
    const int dialog = openDialog();
    // The order counts: the second case expects its trap in the first log, which the first case
    // leaves switched off but open.
    const struct {
        const char *what;
        std::filesystem::path path;
        std::filesystem::path earlier; // empty: no log was open
    } cases[] = {
        {"the first log", dirs.work() / "first.log", {}},
        {"a log after one switched off", dirs.work() / "second.log", dirs.work() / "first.log"},
    };
    // Runs on over both cases because the receiver and its count do; it also gives each trap an
    // uptime of its own.
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the click, so that the growth by exactly one can be checked.
        const std::size_t earlierReports = c.earlier.empty() ? 0 : reportCount(readFile(c.earlier));
        receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
        auto fileDialog = receiver->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        ASSERT_TRUE(fileDialog);
        ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", std::to_string(++sent)}).status, 0);
        // The trap is shown while the file dialog is open, whether or not a log is there to take
        // it.
        ASSERT_TRUE(waitCount(dialog, sent));
        if (!c.earlier.empty()) {
            EXPECT_TRUE(waitUntil([&] { return reportCount(readFile(c.earlier)) == earlierReports + 1; }))
                << readFile(c.earlier);
        }
        EXPECT_TRUE(receiver->messageBoxes().empty());
        receiver->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", c.path.string()}});
        // The new log starts with the header alone: the trap that came while it was being chosen
        // is not carried into it.
        ASSERT_TRUE(waitUntil([&] { return readFile(c.path) == "KV_TRAPS Log\r\n"; })) << readFile(c.path);

        // Logging goes on into the new file; switched off, it stays open for the next switch.
        ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", std::to_string(++sent)}).status, 0);
        ASSERT_TRUE(waitUntil([&] { return reportCount(readFile(c.path)) == 1; }));
        receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
        // Waits for the box to be unticked, so that the first click of the next case switches the
        // log on rather than off.
        ASSERT_TRUE(receiver->waitControl(dialog, kLogBox, [](const json &box) { return box["checked"] == false; }));
    }
}

TEST_F(TrapReceiver, LogThatCannotBeCreatedOrWrittenIsReportedOnceAndLoggingGoesOff)
{
    start(database());
    const struct {
        const char *what;
        std::filesystem::path path;
        std::string boxText;
    } cases[] = {
        {"a link into a missing folder", dirs.work() / "dangling.log",
         "Cannot create " + (dirs.work() / "dangling.log").string()},
        {"a full disk", dirs.work() / "full.log", "Cannot write " + (dirs.work() / "full.log").string() +
                                                      ": traps are no longer logged."},
    };
    // The link itself exists but its target folder does not, so creating the file fails.
    std::filesystem::create_symlink(dirs.root() / "missing" / "traps.log", dirs.work() / "dangling.log");
    // On Linux, /dev/full can be opened but fails writes with "no space left", so this case gets
    // past the opening and fails at writing.
    std::filesystem::create_symlink("/dev/full", dirs.work() / "full.log");
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        logTo(*receiver, mainWindow, c.path);
        // exists follows links: it is false for the dangling one, where no overwrite prompt is
        // expected, and true for /dev/full, where the prompt has to be answered first.
        if (std::filesystem::exists(c.path)) {
            auto prompt = receiver->waitMessageBoxTitled("Save As");
            ASSERT_TRUE(prompt);
            receiver->act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
        }
        auto box = receiver->waitMessageBoxTitled("Log");
        ASSERT_TRUE(box);
        // The two failures have different texts: one names a file that could not be created, the
        // other also says that logging has ended.
        EXPECT_EQ((*box)["text"], c.boxText);
        receiver->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
        // The log has switched itself off, so the traps sent next have nothing to fail on.
        EXPECT_EQ(menuChecked(kMenuLog), false);
        // Traps that follow bring no further box.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(snmptrap({"-v1", kEnterprise, "127.0.0.1", "0", "0", std::to_string(++sent)}).status, 0);
        // No box is expected, so there is nothing to wait for; the pause gives one time to appear.
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(receiver->messageBoxes().empty());
    }
}

// ---- more receivers, malformed input, keep on top, reopening -------------------------------

TEST_F(TrapReceiver, TwoReceiversBothGetEveryTrap)
{
    // Both programs run on the same folders and so read the same configuration and trap port.
    start(database());
    Program second("kv_traps", dirs);
    int secondWindow = mainWindowOf(second);
    ASSERT_NE(secondWindow, 0);
    // Both logs are on before the first probe is sent, so that the number of reports in a log can
    // be compared with the whole count of its receiver.
    logTo(*receiver, mainWindow, dirs.work() / "first");
    logTo(second, secondWindow, dirs.work() / "second");
    int firstDialog = openDialog(*receiver, mainWindow);
    int secondDialog = openDialog(second, secondWindow);
    // The second registration may reach the hub a moment after the first: a probe trap is sent
    // until both have one.
    auto counted = [&](Program &program, int dialog) {
        // The field is empty until the first trap, and stoi throws on an empty text, hence the 0.
        auto field = program.control(dialog, kTrapCount);
        return field && !(*field)["text"].get<std::string>().empty() ? std::stoi((*field)["text"].get<std::string>()) : 0;
    };
    // Sends another probe at each look, because a trap sent before the second receiver has
    // registered does not reach it. The specific number 99 keeps the probes apart from the
    // numbered traps below.
    ASSERT_TRUE(waitUntil([&] {
        sendDatagram(trapPort, v1Trap(1, 99));
        std::this_thread::sleep_for(100ms);
        return counted(*receiver, firstDialog) > 0 && counted(second, secondDialog) > 0;
    }));
    // Probes may still be on their way; they have to be counted before the starting values are
    // read.
    std::this_thread::sleep_for(300ms);
    // The two values may differ, as the first receiver can have had more probes, so each is
    // compared with its own.
    const int firstBefore = counted(*receiver, firstDialog);
    const int secondBefore = counted(second, secondDialog);

    constexpr int kTraps = 20;
    for (int i = 1; i <= kTraps; ++i)
        sendDatagram(trapPort, v1Trap(static_cast<std::uint32_t>(i), i));
    EXPECT_TRUE(waitCount(*receiver, firstDialog, firstBefore + kTraps));
    EXPECT_TRUE(waitCount(second, secondDialog, secondBefore + kTraps));
    for (const auto &[name, before] : {std::pair{"first.log", firstBefore}, std::pair{"second.log", secondBefore}}) {
        std::string log = readFile(dirs.work() / name);
        EXPECT_EQ(reportCount(log), static_cast<std::size_t>(before + kTraps)) << name;
        // The blank behind the number keeps trap 1 from being found in 10 to 19. It is there for
        // 20 as well: that identifier has 20 characters in a column of 21.
        for (int i = 1; i <= kTraps; ++i)
            EXPECT_NE(log.find("1.3.6.1.4.1.999.0." + std::to_string(i) + " "), std::string::npos) << name << " " << i;
    }
}

TEST_F(TrapReceiver, MalformedDatagramsAmongValidTrapsAreDroppedAndEveryValidOneReported)
{
    start(database());
    logTo(*receiver, mainWindow, dirs.work() / "mixed");
    int dialog = openDialog();

    // A valid message from which the broken ones are made, so that they differ from it in one
    // respect.
    const std::vector<std::uint8_t> good = v1Trap(1, 1);
    std::vector<std::uint8_t> wrongVersion = good;
    // Index 4 is the version's value after the tag and length of the sequence and of the integer,
    // which holds while the message is short enough for a one-byte length.
    wrongVersion[4] = 7; // version INTEGER 0 becomes 7
    std::vector<std::uint8_t> wrongPdu = good;
    // The first byte equal to the trap's tag is changed and the search stops there, so the rest of
    // the message stays as it was.
    for (std::uint8_t &byte : wrongPdu)
        if (byte == kv::snmp::pdu_type::V1Trap) {
            byte = kv::snmp::pdu_type::Get;
            break;
        }
    std::vector<std::uint8_t> hugeLength = {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x00};
    std::vector<std::vector<std::uint8_t>> malformed = {
        {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, wrongVersion, wrongPdu, hugeLength, {}};
    // A fixed seed gives the same noise at each run, so a failure can be repeated.
    std::mt19937 random(42);
    for (int i = 0; i < 20; ++i) {
        // Between 1 and 200 bytes; the empty datagram is already in the list.
        std::vector<std::uint8_t> noise(1 + random() % 200);
        for (std::uint8_t &byte : noise)
            byte = static_cast<std::uint8_t>(random());
        malformed.push_back(noise);
    }

    constexpr int kValid = 50;
    for (int i = 1; i <= kValid; ++i) {
        // The uptime 1001 to 1050 marks each valid trap, so that the log can be searched for each
        // of them.
        sendDatagram(trapPort, v1Trap(static_cast<std::uint32_t>(1000 + i), i));
        // There are 25 malformed datagrams, 5 made by hand and 20 of noise, so 50 rounds send each
        // of them twice between valid traps.
        sendDatagram(trapPort, malformed[static_cast<std::size_t>(i) % malformed.size()]);
    }
    for (const auto &bytes : malformed)
        sendDatagram(trapPort, bytes);
    ASSERT_TRUE(waitCount(dialog, kValid));
    // The count may have reached 50 before the last malformed datagrams were handled. The pause
    // gives a wrongly accepted one time to raise it.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(receiver->text(dialog, kTrapCount), std::to_string(kValid));
    std::string log = readFile(dirs.work() / "mixed.log");
    EXPECT_EQ(reportCount(log), static_cast<std::size_t>(kValid));
    for (int i = 1; i <= kValid; ++i)
        EXPECT_NE(log.find("sysUpTime:          " + std::to_string(1000 + i) + " "), std::string::npos) << i;
    EXPECT_TRUE(receiver->running());
    EXPECT_TRUE(receiver->messageBoxes().empty());
}

TEST_F(TrapReceiver, NotificationsOfUnusualShapesAreShownAndOneWithNoBindingIsCounted)
{
    start(database());
    logTo(*receiver, mainWindow, dirs.work() / "unusual");
    int dialog = openDialog();

    namespace syntax = kv::snmp::syntax;
    // The names of sysUpTime.0 and snmpTrapOID.0, which a regular notification carries as its
    // first two bindings.
    const std::vector<std::uint32_t> upTime0 = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    const std::vector<std::uint32_t> trapOid0 = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
    const std::vector<std::uint32_t> linkDown = {1, 3, 6, 1, 6, 3, 1, 1, 5, 3};
    constexpr std::uint8_t kTrap = kv::snmp::pdu_type::V2Trap;
    constexpr std::uint8_t kInform = kv::snmp::pdu_type::Inform;
    // One datagram and the three texts the dialog must show for it; empty ones mean that the field
    // is to be blank.
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        std::string upTime, trapOid, trapName;
    };
    // The first cases show that the receiver goes by the place of a binding and not by its name:
    // whatever comes first is the uptime and whatever comes second is the trap. The last ones show
    // generic numbers outside the defined range keeping the rule n + 1, 7 giving 8 and -1 giving
    // 0, without a known name.
    const Case cases[] = {
        {"binding 1 is not sysUpTime.0",
         v2Notification(kTrap, {binding({1, 3, 6, 1, 2, 1, 1, 3, 1}, syntax::TimeTicks, 500),
                                binding(trapOid0, syntax::ObjectIdentifier, 0, linkDown)}),
         "500", "1.3.6.1.6.3.1.1.5.3", "linkDown"},
        {"binding 2 is not snmpTrapOID.0",
         v2Notification(kTrap, {binding(upTime0, syntax::TimeTicks, 600),
                                binding({1, 3, 6, 1, 4, 1, 999, 1}, syntax::ObjectIdentifier, 0, linkDown)}),
         "600", "1.3.6.1.6.3.1.1.5.3", "linkDown"},
        // Binding 2 that is no identifier is shown as its value's text, of no known trap.
        {"binding 2 is no identifier",
         v2Notification(kTrap, {binding(upTime0, syntax::TimeTicks, 700), binding(trapOid0, syntax::Integer, 5)}),
         "700", "5", "unKnown"},
        {"the uptime is no TimeTicks",
         v2Notification(kTrap, {binding(upTime0, syntax::Integer, 800), binding(trapOid0, syntax::ObjectIdentifier, 0, linkDown)}),
         "800", "1.3.6.1.6.3.1.1.5.3", "linkDown"},
        {"one binding", v2Notification(kTrap, {binding(upTime0, syntax::TimeTicks, 900)}), "900", "", ""},
        {"an inform of one binding", v2Notification(kInform, {binding(upTime0, syntax::TimeTicks, 950)}), "950", "",
         ""},
        {"SNMPv1 generic trap 7", v1GenericTrap(7, 1000), "1000", "1.3.6.1.6.3.1.1.5.8", "unKnown"},
        {"SNMPv1 generic trap -1", v1GenericTrap(-1, 1100), "1100", "1.3.6.1.6.3.1.1.5.0", "unKnown"},
    };

    // Sent from a socket of the test's own, so that an inform's answer can be read.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Limits how long answered waits: without a timeout, recv would block for good when no
    // response comes.
    const timeval wait{.tv_sec = 3, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(trapPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto send = [&](const std::vector<std::uint8_t> &bytes) {
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    };
    // Reads one datagram and accepts it if it is a response with the request id v2Notification
    // puts in. Each call takes one answer off the socket.
    const auto answered = [&] {
        std::vector<std::uint8_t> answer(2048);
        const ssize_t count = ::recv(fd, answer.data(), answer.size(), 0);
        // A timeout or an error gives -1; both count as not answered.
        if (count <= 0)
            return false;
        const auto decoded = kv::snmp::decode(answer.data(), static_cast<std::size_t>(count));
        return decoded.message && decoded.message->pdu.type == kv::snmp::pdu_type::Response &&
               decoded.message->pdu.requestId == 4711;
    };

    int count = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send(c.bytes);
        ++count;
        // Fatal, because the fields read next would otherwise be those of the case before.
        ASSERT_TRUE(waitCount(dialog, count));
        EXPECT_EQ(receiver->text(dialog, kUpTimeTicks), c.upTime);
        EXPECT_EQ(receiver->text(dialog, kTrapOid), c.trapOid);
        EXPECT_EQ(receiver->text(dialog, kTrapName), c.trapName);
        // Only an inform is answered. Reading its answer here also empties the socket, so the last
        // check of this test cannot mistake it for an answer to the inform without bindings.
        if (kv::snmp::decode(c.bytes.data(), c.bytes.size()).message->pdu.type == kInform) {
            EXPECT_TRUE(answered()) << "an unusual inform is answered as a well-formed one is";
        }
    }
    // Notifications with a single binding are in this number too: blank fields do not keep a
    // report from being written.
    EXPECT_EQ(reportCount(readFile(dirs.work() / "unusual.log")), std::size(cases));

    // Notifications with no binding have nothing to show: they are counted in the helper's
    // summary line, and such an inform is not said to have arrived.
    send(v2Notification(kTrap, {}));
    send(v2Notification(kInform, {}));
    // Gives the text of the first "Hub Dropped" line without its first 18 characters and its line
    // end, or an empty text while there is no such line, which is what the wait below tests.
    const auto summary = [&] {
        std::ifstream log(dirs.windir() / "KV_WSOCK.LOG");
        for (std::string line; std::getline(log, line);)
            if (line.find("Hub Dropped") != std::string::npos)
                return line.substr(18, line.find('\r') - 18);
        return std::string();
    };
    ASSERT_TRUE(waitUntil([&] { return !summary().empty(); }, 5s));
    // Both notifications have to appear in one line, which is why they are sent directly one after
    // the other.
    EXPECT_EQ(summary(), "Hub Dropped: 2 notifications that programs dropped in the last 1 s(2)");
    // Waits the full 3 seconds of the socket's timeout before it can say that no response came.
    EXPECT_FALSE(answered());
    ::close(fd);
    // The two without bindings have not raised the receiver's count either.
    EXPECT_EQ(receiver->text(dialog, kTrapCount), std::to_string(count));
    EXPECT_TRUE(receiver->messageBoxes().empty());
}

TEST_F(TrapReceiver, AFloodOfInformsFromOneSourceIsAllShownButAnsweredOnlyWithinTheLimit)
{
    start(database());
    int dialog = openDialog();

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int buffer = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(trapPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto inform = v2Notification(kv::snmp::pdu_type::Inform,
                                       {binding({1, 3, 6, 1, 2, 1, 1, 3, 0}, kv::snmp::syntax::TimeTicks, 77)});
    constexpr int kInforms = 2000;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kInforms; ++i) {
        ::sendto(fd, inform.data(), inform.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (i % 100 == 99)
            std::this_thread::sleep_for(20ms); // spread over the second, and the trap socket keeps up
    }
    ASSERT_LT(std::chrono::steady_clock::now() - began, 1s);
    ASSERT_TRUE(waitCount(*receiver, dialog, kInforms, 30s)) << "every inform is shown, answered or not";

    const timeval wait{.tv_sec = 2, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int answered = 0;
    std::vector<std::uint8_t> answer(2048);
    while (::recv(fd, answer.data(), answer.size(), 0) > 0)
        ++answered;
    ::close(fd);
    EXPECT_GE(answered, 100);
    EXPECT_LE(answered, 200);

    const auto summary = [&] {
        std::ifstream log(dirs.windir() / "KV_WSOCK.LOG");
        for (std::string line; std::getline(log, line);)
            if (line.find("Hub Dropped") != std::string::npos)
                return line;
        return std::string();
    };
    ASSERT_TRUE(waitUntil([&] { return !summary().empty(); }, 5s));
    EXPECT_NE(summary().find(": " + std::to_string(kInforms - answered) +
                             " informs and SNMPv3 discovery requests not answered (over the answer limit) in the last"),
              std::string::npos)
        << summary();
}

// Stopped during a storm, the receiver loses what the hub cannot keep for it; stopped for
// longer than the hub waits, it is cut off, reconnects and is told what it lost meanwhile,
// traps that came while it was away included. Either way every trap sent is reported or
// counted in a "Traps lost:" line.
class StoppedReceiver : public TrapReceiver, public testing::WithParamInterface<std::chrono::seconds> {};

TEST_P(StoppedReceiver, LogsEveryTrapItLost)
{
    start(database());
    logTo(*receiver, mainWindow, dirs.work() / "storm");
    int dialog = openDialog();

    // Stopped, the receiver reads nothing while more traps come than the hub keeps for it.
    constexpr int kStorm = 3000;
    constexpr int kLate = 200; // two seconds before it goes on
    kv::snmp::VarBind padding = binding({1, 3, 6, 1, 4, 1, 999, 2}, kv::snmp::syntax::OctetString, 0);
    padding.value.bytes.assign(7800, 'x');
    const auto trap = v2Notification(kv::snmp::pdu_type::V2Trap,
                                     {binding({1, 3, 6, 1, 2, 1, 1, 3, 0}, kv::snmp::syntax::TimeTicks, 1),
                                      binding({1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, kv::snmp::syntax::ObjectIdentifier, 0,
                                              {1, 3, 6, 1, 4, 1, 999, 0, 1}),
                                      padding});
    const auto stop = GetParam();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(receiver->pid(), SIGSTOP), 0);
    const auto sendTraps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            sendDatagram(trapPort, trap);
            if (i % 100 == 99)
                std::this_thread::sleep_for(10ms); // the helper's socket buffer is not what is tested
        }
    };
    sendTraps(kStorm);
    std::this_thread::sleep_until(stopped + stop - 2s);
    sendTraps(kLate);
    std::this_thread::sleep_until(stopped + stop);
    ASSERT_EQ(::kill(receiver->pid(), SIGCONT), 0);

    constexpr int kTraps = kStorm + kLate;
    static const std::regex lostLine(R"(Traps lost: (\d+) \(not read in time\), \d\d/\d\d/\d\d \d\d:\d\d:\d\d\r)");
    long lost = 0;
    int count = 0;
    const auto accounted = [&] {
        const std::string shown = receiver->text(dialog, kTrapCount);
        count = shown.empty() ? 0 : std::stoi(shown);
        lost = 0;
        std::istringstream log(readFile(dirs.work() / "storm.log"));
        for (std::string line; std::getline(log, line);) {
            std::smatch match;
            if (std::regex_match(line, match, lostLine))
                lost += std::stol(match[1]);
        }
        return count + lost >= kTraps;
    };
    ASSERT_TRUE(waitUntil(accounted, 60s)) << count << " shown, " << lost << " lost";
    std::this_thread::sleep_for(500ms);
    accounted();
    EXPECT_EQ(count + lost, kTraps);
    EXPECT_GT(lost, 0) << "the storm was more than the hub keeps";
    EXPECT_EQ(reportCount(readFile(dirs.work() / "storm.log")), static_cast<std::size_t>(count));
    EXPECT_TRUE(receiver->running());
    EXPECT_TRUE(receiver->messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(ShorterAndLongerThanTheHubWaits, StoppedReceiver, testing::Values(3s, 14s),
                         [](const testing::TestParamInfo<std::chrono::seconds> &info) {
                             return std::to_string(info.param.count()) + "Seconds";
                         });

TEST_F(TrapReceiver, KeepOnTopFromTheMenuAndTheDialog)
{
    start(database());
    // Asks for the state of the window itself, not for a tick, so the test sees the effect and not
    // just the switch.
    auto topmost = [&] { return receiver->act({{"op", "geometry"}, {"hwnd", mainWindow}})["topmost"].get<bool>(); };
    EXPECT_FALSE(topmost());
    receiver->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuKeepOnTop}});
    EXPECT_TRUE(waitUntil(topmost));
    EXPECT_EQ(menuChecked(kMenuKeepOnTop), true);

    int dialog = openDialog();
    // Menu and dialog share one setting: what was switched on in the menu is ticked in a dialog
    // opened later.
    EXPECT_EQ((*receiver->control(dialog, kKeepOnTopBox))["checked"], true);
    receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", kKeepOnTopBox}});
    // The click in the dialog has to act on the main window, as the menu command did.
    EXPECT_TRUE(waitUntil([&] { return !topmost(); }));
}

TEST_F(TrapReceiver, ReopenedDialogIsEmptyUntilTheNextTrapAndTheCountGoesOn)
{
    start(database());
    // The log is the one sign of trap 4, which arrives while no dialog is there to show a count.
    logTo(*receiver, mainWindow, dirs.work() / "reopen");
    int dialog = openDialog();
    for (int i = 1; i <= 3; ++i)
        sendDatagram(trapPort, v1Trap(static_cast<std::uint32_t>(i), i));
    ASSERT_TRUE(waitCount(dialog, 3));
    // Id 2 is the Cancel button.
    receiver->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    // Trap 4 must not be sent while the old dialog could still receive it, so the test waits until
    // no dialog is left.
    ASSERT_TRUE(waitUntil([&] {
        for (const json &w : receiver->windows())
            if (w["kind"] == "dialog")
                return false;
        return true;
    }));
    sendDatagram(trapPort, v1Trap(4, 4)); // counted while the dialog is closed
    ASSERT_TRUE(waitUntil([&] { return reportCount(readFile(dirs.work() / "reopen.log")) == 4; }));

    dialog = openDialog();
    // Gives a wrongly restored trap time to show before the fields are read as empty.
    std::this_thread::sleep_for(300ms);
    for (int id : {kRequestId, kTrapCount, kSourceAddress, kUpTimeTicks, kTrapOid, kVariableValue})
        EXPECT_EQ(receiver->text(dialog, id), "") << id;
    sendDatagram(trapPort, v1Trap(5, 5));
    // 5 is the three traps of the first dialog, the one that came while it was closed, and this
    // one.
    ASSERT_TRUE(waitCount(dialog, 5));
    EXPECT_EQ(receiver->text(dialog, kUpTimeTicks), "5");
}

TEST_F(TrapReceiver, ExitEndsWithCodeZero)
{
    start(database());
    // Ends the program the way a user does, through the menu, so that its own shutdown runs.
    receiver->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    // Covers two things: the program ends within the time given, and it does so with code 0.
    EXPECT_EQ(receiver->waitExit(10s), 0);
}

} // namespace

// The dialog names a notification that the names files name, also one imported while the
// receiver runs; the report keeps its own words.
TEST_F(TrapReceiver, TheDialogNamesANotificationAnImportedModuleDefines)
{
    start(database());
    logTo(*receiver, mainWindow, dirs.work() / "named");
    const int dialog = openDialog();
    const CommandResult imported =
        runCommand({"/usr/bin/env", "KV_WINDIR=" + dirs.windir().string(), programPath("kv_wsnmp"), "--import-mib",
                    "/usr/share/snmp/mibs/UCD-SNMP-MIB.txt"});
    ASSERT_EQ(imported.status, 0);

    const struct {
        const char *trapOid;
        const char *shown;
    } cases[] = {
        {"1.3.6.1.4.1.2021.251.1", "ucdStart"},      // UCD-SNMP-MIB, imported
        {"1.3.6.1.6.3.1.1.5.3", "linkDown"},         // the kit's IF-MIB
        {"1.3.6.1.4.1.99999.0.1", "enterpriseSpecific"}, // named by no module
    };
    int count = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trapOid);
        ASSERT_EQ(snmptrap({"-v2c", "", c.trapOid}).status, 0);
        ASSERT_TRUE(waitCount(dialog, ++count));
        EXPECT_EQ(receiver->text(dialog, kTrapOid), c.trapOid);
        EXPECT_EQ(receiver->text(dialog, kTrapName), c.shown);
    }
    ASSERT_TRUE(waitUntil([&] { return reportCount(readFile(dirs.work() / "named.log")) == std::size(cases); }));
    const std::string log = readFile(dirs.work() / "named.log");
    EXPECT_EQ(log.find("ucdStart"), std::string::npos) << log;
}
