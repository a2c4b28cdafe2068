// End-to-end tests of the MIB module import: kv_wsnmp --import-mib and the editor's "Import MIB
// Module..." command, each run with its own Windows directory and home folder, over Debian's
// libsnmp-base modules, the kit's base modules and small modules written here.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

const fs::path kDebianMibs = "/usr/share/snmp/mibs";
const fs::path kKitMibs = fs::path(KV_BIN_DIR).parent_path() / "share/kv-winsnmp/mibs";

constexpr int kMenuImportMib = 40014;
constexpr int kObjects = 1101;
constexpr int kInstance = 1102;
constexpr int kEnterprise = 1103;
constexpr int kAdd = 1104;
constexpr int kResults = 1105;

struct ImportRun {
    int status;
    std::string out;
    std::string err;
};

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A module with the SMI's syntaxes the kit has keywords for and some it has not, under an
// enterprise of its own; its textual convention comes from KV-TEST-TC, wherever that lives.
const std::string kTestMib = R"(KV-TEST-MIB DEFINITIONS ::= BEGIN
IMPORTS
    MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Integer32, Unsigned32, Gauge32, Counter32,
    Counter64, TimeTicks, IpAddress, Opaque, enterprises FROM SNMPv2-SMI
    DisplayString, TruthValue FROM SNMPv2-TC
    SnmpAdminString FROM SNMP-FRAMEWORK-MIB
    KvLabel FROM KV-TEST-TC;
kvTestMib MODULE-IDENTITY
    LAST-UPDATED "202601010000Z" ORGANIZATION "kit tests" CONTACT-INFO "none"
    DESCRIPTION "Syntaxes of every kind." REVISION "202601010000Z" DESCRIPTION "first"
    ::= { enterprises 99999 }
kvInteger OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-write STATUS current DESCRIPTION "x" ::= { kvTestMib 1 }
kvEnum OBJECT-TYPE SYNTAX INTEGER { on(1), off(2) } MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 2 }
kvTruth OBJECT-TYPE SYNTAX TruthValue MAX-ACCESS read-write STATUS current DESCRIPTION "x" ::= { kvTestMib 3 }
kvOctets OBJECT-TYPE SYNTAX OCTET STRING (SIZE (0..8)) MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 4 }
kvText OBJECT-TYPE SYNTAX DisplayString MAX-ACCESS read-write STATUS current DESCRIPTION "x" ::= { kvTestMib 5 }
kvAdmin OBJECT-TYPE SYNTAX SnmpAdminString MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 6 }
kvLabel OBJECT-TYPE SYNTAX KvLabel MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 7 }
kvOid OBJECT-TYPE SYNTAX OBJECT IDENTIFIER MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 8 }
kvCounter OBJECT-TYPE SYNTAX Counter32 MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 9 }
kvTicks OBJECT-TYPE SYNTAX TimeTicks MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 10 }
kvGauge OBJECT-TYPE SYNTAX Gauge32 MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 11 }
kvUnsigned OBJECT-TYPE SYNTAX Unsigned32 MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 12 }
kvAddress OBJECT-TYPE SYNTAX IpAddress MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 13 }
kvBig OBJECT-TYPE SYNTAX Counter64 MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 14 }
kvOpaque OBJECT-TYPE SYNTAX Opaque MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 15 }
kvBits OBJECT-TYPE SYNTAX BITS { a(0), b(1) } MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvTestMib 16 }
kvTable OBJECT-TYPE SYNTAX SEQUENCE OF KvEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION "x" ::= { kvTestMib 20 }
kvEntry OBJECT-TYPE SYNTAX KvEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION "x" INDEX { kvIndex } ::= { kvTable 1 }
KvEntry ::= SEQUENCE { kvIndex Integer32, kvRowName DisplayString, kvRowState INTEGER }
kvIndex OBJECT-TYPE SYNTAX Integer32 (1..100) MAX-ACCESS not-accessible STATUS current DESCRIPTION "x" ::= { kvEntry 1 }
kvRowName OBJECT-TYPE SYNTAX DisplayString MAX-ACCESS read-create STATUS current DESCRIPTION "x" ::= { kvEntry 2 }
kvRowState OBJECT-TYPE SYNTAX INTEGER { up(1), down(2) } MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { kvEntry 3 }
kvAlarm NOTIFICATION-TYPE OBJECTS { kvRowState } STATUS current DESCRIPTION "x" ::= { kvTestMib 0 1 }
END
)";

const std::string kTestTc = R"(KV-TEST-TC DEFINITIONS ::= BEGIN
IMPORTS TEXTUAL-CONVENTION FROM SNMPv2-TC;
KvLabel ::= TEXTUAL-CONVENTION DISPLAY-HINT "32a" STATUS current DESCRIPTION "A label." SYNTAX OCTET STRING (SIZE (0..32))
END
)";

// Modules that do not load, each with what standard error must name.
struct BadModule {
    const char *name;
    const char *text;
    const char *said; // a piece of what is said on standard error
};

const BadModule kBadModules[] = {
    {.name = "SYNTAX-MIB",
     .text = "SYNTAX-MIB DEFINITIONS ::= BEGIN\n"
             "IMPORTS OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI;\n"
             "a OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"x\" ::= { enterprises 99998 1 }\n"
             "b OBJECT-TYPE SYNTAX  MAX-ACCESS read-only ::=\n"
             "END\n",
     .said = "SYNTAX-MIB.txt:4: syntax error"},
    {.name = "MISSING-MIB",
     .text = "MISSING-MIB DEFINITIONS ::= BEGIN\n"
             "IMPORTS OBJECT-TYPE, Integer32 FROM SNMPv2-SMI\n"
             "        fooThing FROM NOWHERE-MIB;\n"
             "a OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"x\" ::= { fooThing 1 }\n"
             "END\n",
     .said = "MISSING-MIB.txt:3: failed to locate MIB module `NOWHERE-MIB'"},
    // libsmi crashes on this one; the loader child ends alone.
    {.name = "CRASH-MIB",
     .text = "CRASH-MIB DEFINITIONS ::= BEGIN\nT ::= Opaque (SIZE (7))\nEND\n",
     .said = "libsmi crashed reading the module"},
};

const std::string kDatabase = "[Contexts]\npublic=\n[MIB Variables]\nsysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n";

class MibImport : public ::testing::Test {
protected:
    fs::path home() const { return dirs.root() / "home"; }
    fs::path database() const { return dirs.windir() / "KV_WSNMP.INI"; }
    fs::path names() const { return dirs.windir() / "KV_MIBNAMES.TXT"; }

    // kv_wsnmp with the arguments, in the test's Windows directory and home folder.
    ImportRun run(const std::vector<std::string> &arguments)
    {
        const fs::path err = dirs.root() / "stderr.txt";
        fs::remove(err);
        std::vector<std::string> command = {"/usr/bin/env", "KV_WINDIR=" + dirs.windir().string(),
                                            "HOME=" + home().string(), "KV_TEST_STDERR=" + err.string(),
                                            "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$KV_TEST_STDERR\"",
                                            programPath("kv_wsnmp")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const CommandResult result = runCommand(command, 60s);
        return {.status = result.status, .out = result.out, .err = readFile(err)};
    }

    ImportRun import(const fs::path &file, const std::vector<std::string> &more = {})
    {
        std::vector<std::string> arguments = {"--import-mib", file.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    }

    TestDirs dirs;
};

// Every module of Debian's libsnmp-base loads through the kit's path and base modules; what
// libsmi says is about those files' own text only.
TEST_F(MibImport, EveryLibsnmpBaseModuleImportsWithOnlyItsOwnTextFaulted)
{
    // The faults that libsnmp-base's modules themselves have.
    const std::regex ownFault("kv_wsnmp: warning: /usr/share/snmp/mibs/[A-Z-]+\\.txt:[0-9]+: "
                              "(revision for last update is missing|SMIv2 base type `[A-Za-z0-9]+' must be "
                              "imported from SNMPv2-SMI|index element `[A-Za-z]+' of row `[A-Za-z]+' (should "
                              "but cannot|must) have a (size|range) restriction)");
    int modules = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(kDebianMibs)) {
        SCOPED_TRACE(entry.path().string());
        const ImportRun result = import(entry.path());
        EXPECT_EQ(result.status, 0) << result.err;
        for (const std::string &line : linesOf(result.err))
            EXPECT_TRUE(std::regex_match(line, ownFault)) << line;
        ++modules;
    }
    EXPECT_EQ(modules, 13);
}

TEST_F(MibImport, ScalarsOfAFreshDatabaseAreAddedWithTheirTypesAndTheModuleIsRemembered)
{
    const fs::path ucd = kDebianMibs / "UCD-SNMP-MIB.txt";
    const ImportRun first = import(ucd);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> lines = linesOf(first.out);
    for (const char *line : {"added memTotalReal=1.3.6.1.4.1.2021.4.5.0,int,ro",
                             "added memErrorName=1.3.6.1.4.1.2021.4.2.0,ds,ro",
                             "added memTotalRealX=1.3.6.1.4.1.2021.4.20.0,counter64,ro",
                             "added memSwapError=1.3.6.1.4.1.2021.4.100.0,int,ro",
                             "added 2021=ucdavis"})
        EXPECT_TRUE(contains(lines, line)) << line << "\n" << first.out;
    // Columns only with --all: prNames is one of prTable's.
    EXPECT_EQ(first.out.find("prNames"), std::string::npos);
    for (const std::string &line : lines)
        EXPECT_EQ(line.rfind("added ", 0), 0u) << line;

    const std::string ini = readFile(database());
    EXPECT_NE(ini.find("memTotalReal=1.3.6.1.4.1.2021.4.5.0,int,ro\n"), std::string::npos);
    EXPECT_NE(ini.find("[MIB Modules]\nUCD-SNMP-MIB=" + ucd.string() + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Enterprises]\n2021=ucdavis\n"), std::string::npos) << ini;

    // The names of the module and of what it imports, sorted by identifier.
    const std::vector<std::string> named = linesOf(readFile(names()));
    EXPECT_TRUE(contains(named, "1.3.6.1.4.1.2021.4.5 UCD-SNMP-MIB::memTotalReal"));
    EXPECT_TRUE(contains(named, "1.3.6.1.4.1 SNMPv2-SMI::enterprises"));
    std::vector<std::vector<int>> oids;
    for (const std::string &line : named) {
        std::vector<int> oid;
        std::istringstream parts(line.substr(0, line.find(' ')));
        for (std::string part; std::getline(parts, part, '.');)
            oid.push_back(std::stoi(part));
        oids.push_back(oid);
    }
    EXPECT_TRUE(std::is_sorted(oids.begin(), oids.end()));

    // A second import keeps every entry as it is.
    const ImportRun second = import(ucd);
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(linesOf(second.out).size(), lines.size());
    for (const std::string &line : linesOf(second.out))
        EXPECT_EQ(line.rfind("kept ", 0), 0u) << line;
    EXPECT_TRUE(contains(linesOf(second.out), "kept memTotalReal"));
    EXPECT_EQ(readFile(database()), ini);
}

TEST_F(MibImport, AllAddsTheReadableColumnsAtTheInstanceAndKeepsWhatIsThere)
{
    dirs.writeWinFile("KV_WSNMP.INI", kDatabase + "ifDescr.3=1.3.6.1.2.1.2.2.1.2.3,os,rw\n");
    const ImportRun result = import(kKitMibs / "IF-MIB.txt", {"--all", "--instance", "3"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    for (const char *line : {"added ifNumber=1.3.6.1.2.1.2.1.0,int,ro",
                             "added ifIndex.3=1.3.6.1.2.1.2.2.1.1.3,int,ro",
                             "kept ifDescr.3",
                             "added ifType.3=1.3.6.1.2.1.2.2.1.3.3,int,ro",
                             "added ifSpeed.3=1.3.6.1.2.1.2.2.1.5.3,gauge32,ro",
                             "added ifPhysAddress.3=1.3.6.1.2.1.2.2.1.6.3,os,ro",
                             "added ifAdminStatus.3=1.3.6.1.2.1.2.2.1.7.3,int,rw",
                             "added ifLastChange.3=1.3.6.1.2.1.2.2.1.9.3,tt,ro",
                             "added ifInOctets.3=1.3.6.1.2.1.2.2.1.10.3,c32,ro",
                             "added ifSpecific.3=1.3.6.1.2.1.2.2.1.22.3,oid,ro",
                             "added ifName.3=1.3.6.1.2.1.31.1.1.1.1.3,ds,ro",
                             "added ifHCInOctets.3=1.3.6.1.2.1.31.1.1.1.6.3,counter64,ro",
                             "added ifAlias.3=1.3.6.1.2.1.31.1.1.1.18.3,ds,rw",
                             "added ifStackStatus.3=1.3.6.1.2.1.31.1.2.1.3.3,int,rw"})
        EXPECT_TRUE(contains(lines, line)) << line << "\n" << result.out;
    // Index columns that cannot be read, and notifications, are no variables.
    for (const char *absent : {"ifStackHigherLayer", "ifRcvAddressAddress", "linkDown"})
        EXPECT_EQ(result.out.find(absent), std::string::npos) << absent;
    EXPECT_NE(readFile(database()).find("ifDescr.3=1.3.6.1.2.1.2.2.1.2.3,os,rw\n"), std::string::npos);

    const ImportRun wrong = import(kKitMibs / "IF-MIB.txt", {"--all", "--instance", "three"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("'three'"), std::string::npos) << wrong.err;
}

// A module found in [MIB Modules] Path= or in ~/.snmp/mibs, and in neither.
TEST_F(MibImport, ImportedModulesAreLookedUpOnThePathAndEveryTypeGetsItsKeyword)
{
    const fs::path module = dirs.work() / "KV-TEST-MIB.my";
    writeFile(module, kTestMib);
    const struct {
        const char *where;
        fs::path tcFile;
        std::string path; // [MIB Modules] Path=
    } cases[] = {
        {.where = "Path", .tcFile = dirs.root() / "extra/KV-TEST-TC.mib", .path = "/nonexistent:" + (dirs.root() / "extra").string()},
        {.where = "home", .tcFile = home() / ".snmp/mibs/KV-TEST-TC", .path = ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove_all(dirs.root() / "extra");
        fs::remove_all(home());
        writeFile(c.tcFile, kTestTc);
        dirs.writeWinFile("KV_WSNMP.INI", kDatabase + "[MIB Modules]\nPath=" + c.path + "\n");
        const ImportRun result = import(module, {"--all"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> lines = linesOf(result.out);
        const struct {
            const char *name;
            const char *value;
        } expected[] = {
            {"kvInteger", "1.3.6.1.4.1.99999.1.0,int,rw"},   {"kvEnum", "1.3.6.1.4.1.99999.2.0,int,ro"},
            {"kvTruth", "1.3.6.1.4.1.99999.3.0,int,rw"},     {"kvOctets", "1.3.6.1.4.1.99999.4.0,os,ro"},
            {"kvText", "1.3.6.1.4.1.99999.5.0,ds,rw"},       {"kvAdmin", "1.3.6.1.4.1.99999.6.0,ds,ro"},
            {"kvLabel", "1.3.6.1.4.1.99999.7.0,ds,ro"},      {"kvOid", "1.3.6.1.4.1.99999.8.0,oid,ro"},
            {"kvCounter", "1.3.6.1.4.1.99999.9.0,c32,ro"},   {"kvTicks", "1.3.6.1.4.1.99999.10.0,tt,ro"},
            {"kvGauge", "1.3.6.1.4.1.99999.11.0,gauge32,ro"}, {"kvUnsigned", "1.3.6.1.4.1.99999.12.0,unsigned32,ro"},
            {"kvAddress", "1.3.6.1.4.1.99999.13.0,ipaddress,ro"}, {"kvBig", "1.3.6.1.4.1.99999.14.0,counter64,ro"},
            {"kvOpaque", "1.3.6.1.4.1.99999.15.0,opaque,ro"}, {"kvBits", "1.3.6.1.4.1.99999.16.0,bits,ro"},
            {"kvRowName.1", "1.3.6.1.4.1.99999.20.1.2.1,ds,rw"}, {"kvRowState.1", "1.3.6.1.4.1.99999.20.1.3.1,int,ro"},
            {"99999", "kvTestMib"},
        };
        for (const auto &e : expected)
            EXPECT_TRUE(contains(lines, std::string("added ") + e.name + "=" + e.value)) << e.name << "\n" << result.out;
        EXPECT_EQ(result.out.find("kvIndex"), std::string::npos);
        EXPECT_EQ(result.out.find("kvAlarm"), std::string::npos);
        fs::remove(dirs.windir() / "KV_MIBNAMES.TXT");
    }

    // Found in neither: the import names the module it misses.
    fs::remove_all(home());
    dirs.writeWinFile("KV_WSNMP.INI", kDatabase);
    const ImportRun missing = import(module);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("failed to locate MIB module `KV-TEST-TC'"), std::string::npos) << missing.err;
}

TEST_F(MibImport, AModuleThatDoesNotLoadIsRefusedAndTheDatabaseStaysByteForByte)
{
    dirs.writeWinFile("KV_WSNMP.INI", kDatabase);
    for (const BadModule &bad : kBadModules) {
        SCOPED_TRACE(bad.name);
        const fs::path file = dirs.work() / (std::string(bad.name) + ".txt");
        writeFile(file, bad.text);
        const ImportRun result = import(file);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(bad.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("not imported; the local database is unchanged"), std::string::npos) << result.err;
        EXPECT_EQ(readFile(database()), kDatabase);
        EXPECT_FALSE(fs::exists(names()));
    }
}

// kv_get reads an imported variable as snmpget reads it.
TEST_F(MibImport, AnImportedScalarIsReadByTheGetTool)
{
    Agent agent(dirs);
    dirs.writeWinFile("KV_WSNMP.INI", "[Entities]\nlab-agent=127.0.0.1," + std::to_string(agent.port()) +
                                          ",500,0,v1\n[Contexts]\npublic=\n");
    ASSERT_EQ(import(kDebianMibs / "UCD-SNMP-MIB.txt").status, 0);

    Program get("kv_get", dirs);
    const int main = get.mainWindow("KV_GET");
    const int dialog = get.openDialog(main, 112, "Object Selection");
    get.choose(dialog, 1006, "lab-agent");
    get.choose(dialog, 1007, "public");
    get.choose(dialog, 1001, "memTotalReal");
    get.click(dialog, 1);
    ASSERT_TRUE(get.waitControl(dialog, 1008, [](const json &c) { return !c["text"].get<std::string>().empty(); }));
    EXPECT_EQ(get.text(dialog, 1008), agent.read("1.3.6.1.4.1.2021.4.5.0", "-OqvU"));
}

class MibImportDialog : public MibImport {
protected:
    void start()
    {
        dirs.writeWinFile("KV_WSNMP.INI", kDatabase);
        editor = std::make_unique<Program>("kv_wsnmp", dirs, std::map<std::string, std::string>{{"HOME", home().string()}});
        mainWindow = editor->mainWindow("KV_WSNMP");
    }

    // Chooses the command and gives the open dialog.
    json openDialog()
    {
        editor->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuImportMib}});
        auto dialog = editor->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        if (!dialog)
            throw std::runtime_error("no open dialog");
        return *dialog;
    }

    int indexOf(int dialog, const std::string &item)
    {
        const json items = (*editor->control(dialog, kObjects))["items"];
        auto it = std::find(items.begin(), items.end(), item);
        EXPECT_NE(it, items.end()) << item;
        return static_cast<int>(it - items.begin());
    }

    std::vector<std::string> results(int dialog)
    {
        return (*editor->control(dialog, kResults))["items"].get<std::vector<std::string>>();
    }

    std::unique_ptr<Program> editor;
    int mainWindow = 0;
};

TEST_F(MibImportDialog, TheOperatorPicksObjectsOfTheOpenedModuleAndAddsThem)
{
    start();
    // The command sits in the menu of the section commands.
    const json menu = editor->act({{"op", "menu"}, {"hwnd", mainWindow}})["items"];
    EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [](const json &item) {
        return item["popup"] == "Edit" && item["text"] == "&Import MIB Module..." && item["id"] == kMenuImportMib;
    })) << menu.dump();

    json open = openDialog();
    EXPECT_EQ(open["title"], "Import MIB Module");
    EXPECT_EQ(open["mode"], "open");
    EXPECT_EQ(open["filter"], json({"MIB Modules", "*.txt;*.mib;*.my", "All Files", "*.*"}));
    // A file that is not there is said in a box over the dialog, which stays open.
    editor->act({{"op", "openfile"}, {"hwnd", open["hwnd"]}, {"path", (dirs.work() / "NO-SUCH-MIB.txt").string()}});
    auto notFound = editor->waitMessageBox();
    ASSERT_TRUE(notFound);
    EXPECT_EQ((*notFound)["owner"], open["hwnd"]);
    EXPECT_NE((*notFound)["text"].get<std::string>().find("File not found."), std::string::npos);
    editor->answer(*notFound);
    ASSERT_TRUE(editor->waitWindowGone((*notFound)["hwnd"]));
    // savefile is for save dialogs.
    EXPECT_EQ(editor->request({{"op", "savefile"}, {"hwnd", open["hwnd"]}, {"path", "x"}})["ok"], false);
    editor->act({{"op", "openfile"}, {"hwnd", open["hwnd"]}, {"path", (kDebianMibs / "UCD-SNMP-MIB.txt").string()}});

    auto found = editor->waitDialog("Import MIB Module - UCD-SNMP-MIB");
    ASSERT_TRUE(found) << editor->windows().dump();
    const int dialog = (*found)["hwnd"];
    // One line an object, in identifier order, its kind told.
    const std::vector<std::string> items = (*editor->control(dialog, kObjects))["items"].get<std::vector<std::string>>();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "prIndex  1.3.6.1.4.1.2021.2.1.1  Integer32  read-only  column");
    const int total = indexOf(dialog, "memTotalReal  1.3.6.1.4.1.2021.4.5  Integer32  read-only  scalar");
    const int prNames = indexOf(dialog, "prNames  1.3.6.1.4.1.2021.2.1.2  DisplayString  read-only  column");
    const int shutdown = indexOf(dialog, "ucdShutdown  1.3.6.1.4.1.2021.251.2  notification");
    EXPECT_LT(prNames, total);
    EXPECT_EQ(editor->text(dialog, kInstance), "1");
    EXPECT_EQ(editor->text(dialog, kEnterprise), "Add to Enterprises: 2021=ucdavis");
    EXPECT_EQ((*editor->control(dialog, kEnterprise))["checked"], true);

    for (int index : {total, prNames, shutdown})
        editor->act({{"op", "select"}, {"hwnd", dialog}, {"id", kObjects}, {"index", index}});
    EXPECT_TRUE(editor->waitControl(dialog, kObjects, [&](const json &c) {
        return c["selected"] == json({prNames, total, shutdown});
    }));
    // An instance that is no identifier is refused before anything is written.
    editor->type(dialog, kInstance, "first");
    editor->click(dialog, kAdd);
    auto refused = editor->waitMessageBox();
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["text"], "The instance of table columns must be dotted numbers, such as 1 or 2.10.");
    editor->answer(*refused);
    ASSERT_TRUE(editor->waitWindowGone((*refused)["hwnd"]));
    EXPECT_EQ(readFile(database()), kDatabase);

    editor->type(dialog, kInstance, "4");
    editor->click(dialog, kAdd);
    ASSERT_TRUE(editor->waitControl(dialog, kResults, [](const json &c) { return c["items"].size() >= 5; }));
    // libsmi's lesser errors come first: the module loads with them.
    EXPECT_EQ(results(dialog), (std::vector<std::string>{
                                   "warning: " + (kDebianMibs / "UCD-SNMP-MIB.txt").string() +
                                       ":1241: index element `mrIndex' of row `mrEntry' should but cannot have a size "
                                       "restriction",
                                   "left ucdShutdown: a notification, not a variable",
                                   "added prNames.4=1.3.6.1.4.1.2021.2.1.2.4,ds,ro",
                                   "added memTotalReal=1.3.6.1.4.1.2021.4.5.0,int,ro",
                                   "added 2021=ucdavis",
                               }));
    // The same object again is left as it is.
    editor->act({{"op", "select"}, {"hwnd", dialog}, {"id", kObjects}, {"index", total}});
    editor->click(dialog, kAdd);
    ASSERT_TRUE(editor->waitControl(dialog, kResults, [](const json &c) { return c["items"].size() >= 6; }));
    EXPECT_EQ(results(dialog).back(), "kept memTotalReal: already in [MIB Variables]");
    editor->click(dialog, 2);
    ASSERT_TRUE(editor->waitWindowGone(dialog));

    const std::string ini = readFile(database());
    EXPECT_NE(ini.find("prNames.4=1.3.6.1.4.1.2021.2.1.2.4,ds,ro\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("memTotalReal=1.3.6.1.4.1.2021.4.5.0,int,ro\n"), std::string::npos);
    EXPECT_NE(ini.find("[MIB Modules]\nUCD-SNMP-MIB=" + (kDebianMibs / "UCD-SNMP-MIB.txt").string() + "\n"),
              std::string::npos);
    EXPECT_NE(readFile(names()).find("1.3.6.1.4.1.2021.4.5 UCD-SNMP-MIB::memTotalReal\n"), std::string::npos);
}

TEST_F(MibImportDialog, AModuleThatCrashesTheLoaderIsSaidInABoxAndNothingIsWritten)
{
    start();
    const BadModule &crash = kBadModules[2];
    const fs::path file = dirs.work() / "CRASH-MIB.txt";
    writeFile(file, crash.text);
    json open = openDialog();
    editor->act({{"op", "openfile"}, {"hwnd", open["hwnd"]}, {"path", file.string()}});
    auto box = editor->waitMessageBoxTitled("Import MIB Module");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["icon"], "stop");
    const std::string text = (*box)["text"];
    EXPECT_EQ(text.rfind("The module was not imported:\n", 0), 0u) << text;
    EXPECT_NE(text.find(crash.said), std::string::npos) << text;
    editor->answer(*box);
    ASSERT_TRUE(editor->waitWindowGone((*box)["hwnd"]));
    EXPECT_FALSE(editor->dialogOpen());
    EXPECT_EQ(readFile(database()), kDatabase);
    EXPECT_FALSE(fs::exists(names()));
}

} // namespace
