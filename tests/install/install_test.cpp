// The kit installed into an empty prefix: every file in its place, the desktop entries valid,
// the manual pages rendered, the installed kv_get running with the build tree out of sight,
// and a Debian package as Debian expects one: dependencies from the binaries and the font the
// dialogs are laid out in, the kit's libraries in a folder of its own, and lintian content.
#include "tests/install/install_test_support.h"

#include "platform/user/kit_programs.h"
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <regex>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

// Installs the build into a temporary prefix, or packs it as a .deb, and checks the result with
// the system's own tools. The Installed fixture makes a fresh install for each test, while Package
// builds one package in SetUpTestSuite and its tests share it through static pointers. Tools run
// through runCaptured with this small fixed environment, so a setting of the calling shell, such
// as LD_LIBRARY_PATH, cannot help a broken install to pass. Tests skip when an optional tool or
// kernel feature is absent.
const std::map<std::string, std::string> kPlainEnvironment = {{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
                                                              {"LANG", "C.UTF-8"}};

bool isOperatorProgram(const std::string &program)
{
    for (std::size_t i = 0; i < kv::user::kKitProgramCount; ++i)
        if (program == kv::user::kKitPrograms[i].executable)
            return kv::user::kKitPrograms[i].operatorStarts;
    return false;
}

class Installed : public testing::Test {
protected:
    // installInto returns nothing on success and the command's output on failure. FAIL is fatal
    // here, so googletest does not run the test body on a half-made prefix.
    void SetUp() override
    {
        if (auto failure = installInto(prefix_))
            FAIL() << *failure;
    }

    // Must stay declared before prefix_, whose initializer calls dirs_.root(); members are
    // initialized in declaration order.
    TestDirs dirs_;
    fs::path prefix_ = dirs_.root() / "prefix";
};

TEST_F(Installed, PutsEveryFileInItsPlace)
{
    for (const std::string &program : builtKitPrograms()) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / program));
        EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/man/man1" / (program + ".1.gz")));
        // Compared both ways: an operator's program must have a desktop entry and another program
        // must have none.
        EXPECT_EQ(fs::exists(prefix_ / "share/applications" / (program + ".desktop")), isOperatorProgram(program));
        for (const char *size : {"16x16", "32x32", "48x48", "128x128"})
            EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/icons/hicolor" / size / "apps" / (program + ".png")))
                << size;
    }
    for (const char *file : {"share/kv-winsnmp/help/contents.html", "share/kv-winsnmp/icons/kv_get.png",
                             "share/kv-winsnmp/demo/KV_WSNMP.INI", "share/doc/kv-winsnmp/copyright",
                             "share/doc/kv-winsnmp/changelog.gz", "lib/kv-winsnmp/libkv_usm.so"})
        EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    EXPECT_FALSE(fs::exists(prefix_ / "bin/test_e2e")) << "tests are not installed";
}

TEST_F(Installed, LibrariesCarryASonameInTheKitsOwnFolderAndProgramsFindThemFromWhereTheyLie)
{
    const CapturedRun program = runCaptured({"readelf", "-d", (prefix_ / "bin/kv_get").string()}, kPlainEnvironment);
    // The loader replaces $ORIGIN with the folder of the executable, so bin/kv_get looks in
    // bin/../lib/kv-winsnmp and the prefix can be moved as a whole.
    EXPECT_NE(program.out.find("Library runpath: [$ORIGIN/../lib/kv-winsnmp]"), std::string::npos) << program.out;
    EXPECT_EQ(program.out.find(KV_BUILD_DIR), std::string::npos);
    // What the loader finds for the installed program, with nothing but the prefix to go by.
    const CapturedRun resolved = runCaptured({"ldd", (prefix_ / "bin/kv_get").string()}, kPlainEnvironment);
    EXPECT_EQ(resolved.out.find("not found"), std::string::npos) << resolved.out;

    for (const char *library : {"libkv_kernel", "libkv_platform", "libwinsnmp", "libkv_util"}) {
        SCOPED_TRACE(library);
        const std::string file = std::string(library) + ".so.1";
        EXPECT_FALSE(fs::exists(prefix_ / "lib" / file)) << "a private library under a generic name in lib/";
        const fs::path path = prefix_ / "lib/kv-winsnmp" / file;
        ASSERT_TRUE(fs::exists(path));
        const CapturedRun dynamic = runCaptured({"readelf", "-d", path.string()}, kPlainEnvironment);
        EXPECT_NE(dynamic.out.find("Library soname: [" + file + "]"), std::string::npos) << dynamic.out;
        EXPECT_EQ(dynamic.out.find(KV_BUILD_DIR), std::string::npos) << "a build path in the RUNPATH";
        std::smatch found;
        ASSERT_TRUE(std::regex_search(resolved.out, found, std::regex("\t" + file + " => (\\S+)"))) << resolved.out;
        // The loader's path may still contain bin/../lib, so the files are compared by identity
        // and not by text.
        std::error_code error;
        EXPECT_TRUE(fs::equivalent(found[1].str(), path, error)) << found[1].str();
    }
}

TEST_F(Installed, DesktopEntriesAreValid)
{
    const std::string validate = findExecutable("desktop-file-validate");
    if (validate.empty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // Counted so that an empty applications folder does not pass with nothing checked.
    int entries = 0;
    for (const auto &entry : fs::directory_iterator(prefix_ / "share/applications")) {
        ++entries;
        const CapturedRun run = runCaptured({validate, entry.path().string()}, kPlainEnvironment);
        EXPECT_EQ(run.status, 0) << entry.path() << run.out << run.err;
        EXPECT_EQ(run.out + run.err, "") << entry.path();
    }
    EXPECT_GT(entries, 0);
}

TEST_F(Installed, ManualPagesRender)
{
    const std::string man = findExecutable("man");
    if (man.empty())
        GTEST_SKIP() << "man is not installed";
    auto env = kPlainEnvironment;
    // A fixed width and no kept formatting make the output plain text that the searches below can
    // match: man drops formatting characters when it writes to a pipe and MAN_KEEP_FORMATTING is
    // empty.
    env["MANWIDTH"] = "80";
    env["MAN_KEEP_FORMATTING"] = "";
    for (const auto &page : fs::directory_iterator(prefix_ / "share/man/man1")) {
        SCOPED_TRACE(page.path().string());
        const std::string program = page.path().stem().stem().string(); // kv_get.1.gz
        const CapturedRun run = runCaptured({man, "--warnings", "-l", page.path().string()}, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "") << "troff warnings";
        for (const char *heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                                           "RECEIVING TRAPS WITHOUT ROOT"})
            EXPECT_NE(run.out.find("\n" + std::string(heading) + "\n"), std::string::npos) << heading;
        // Matches an indented line such as "kv_get - Reads": the name, a dash, then a description
        // with a capital first letter.
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\n +" + program + " +- +[A-Z]"))) << "the NAME line";
        EXPECT_EQ(run.out.find('@'), std::string::npos) << "a placeholder left";
    }
}

// The installed kv_get in a mount namespace where the checkout and the build tree are empty
// folders: it opens, shows its help page and starts the installed helper.
TEST_F(Installed, RunsWithTheBuildTreeOutOfSight)
{
    const std::string unshare = findExecutable("unshare");
    // unshare can be present while the kernel or a container forbids namespaces, so a trial run of
    // true decides. -r maps the user to root inside, which the mounts need.
    if (unshare.empty() || runCaptured({unshare, "-Urm", "true"}, kPlainEnvironment).status != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    dirs_.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                           std::to_string(freeUdpPort()) + "\n");
    // Mounts an empty tmpfs over the two folders passed as $1 and $2, where they exist, and ends
    // with 3 if $1/bin is still visible. shift 2 drops the folders and exec turns the shell into
    // the remaining command, kv_get.
    const std::string hide = "for d in \"$1\" \"$2\"; do [ -d \"$d\" ] && mount -t tmpfs kv-hidden \"$d\"; done; "
                             "[ ! -e \"$1/bin\" ] || exit 3; shift 2; exec \"$@\"";
    // The word sh after the script becomes $0, which makes the build folder $1 and the source
    // folder $2. KV_SHARE_DIR and LD_LIBRARY_PATH are passed empty, so they cannot point the
    // program back at the build.
    Program get("installed kv_get",
                {unshare, "-Urm", "/bin/sh", "-c", hide, "sh", KV_BUILD_DIR, KV_SOURCE_DIR,
                 (prefix_ / "bin/kv_get").string()},
                dirs_, {{"KV_SHARE_DIR", ""}, {"LD_LIBRARY_PATH", ""}});
    auto main = get.waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["visible"] == true; });
    ASSERT_TRUE(main);

    get.act({{"op", "menucommand"}, {"hwnd", (*main)["hwnd"]}, {"id", 103}});
    auto help = get.waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; });
    ASSERT_TRUE(help);
    // A visible KV_HELP window does not show that its page was found; the title text in a Static
    // control does, and it may arrive later, hence the wait.
    EXPECT_TRUE(get.waitControls((*help)["hwnd"], [](const json &controls) {
        for (const json &c : controls)
            if (c["class"] == "Static" && c["text"] == "Kovrane WinSNMP Kit: Contents")
                return true;
        return false;
    })) << get.controls((*help)["hwnd"]).dump();

    // The helper that serves it is the installed one.
    const fs::path installedHelper = prefix_ / "bin/kv_wsock";
    // Compares the exe links in /proc with the helper's path as text, so prefix_ must hold no
    // symbolic links. Entries that are no process, or whose link may not be read, set error and
    // give an empty path, which does not match.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto &process : fs::directory_iterator("/proc")) {
            std::error_code error;
            if (fs::read_symlink(process.path() / "exe", error) == installedHelper)
                return true;
        }
        return false;
    }));
}

// The package is built once for the tests of this suite.
class Package : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (findExecutable("dpkg-shlibdeps").empty() || findExecutable("dpkg-deb").empty())
            return;
        dirs_ = new TestDirs;
        // Packing gets six minutes, as the default limit of 60 seconds could kill it midway. The
        // output is kept for SetUp to print when no .deb appears.
        const CapturedRun pack = runCaptured({KV_CPACK_COMMAND, "-G", "DEB", "--config",
                                              std::string(KV_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                                              (dirs_->root() / "package").string()},
                                             kPlainEnvironment, std::chrono::minutes(6));
        packOutput_ = new std::string(pack.out + pack.err);
        for (const auto &entry : fs::directory_iterator(dirs_->root() / "package"))
            if (entry.path().extension() == ".deb")
                deb_ = new fs::path(entry.path());
    }
    static void TearDownTestSuite()
    {
        delete deb_;
        delete packOutput_;
        delete dirs_;
        deb_ = nullptr;
        packOutput_ = nullptr;
        dirs_ = nullptr;
    }
    void SetUp() override
    {
        // A null dirs_ means SetUpTestSuite found the tools absent, and skips; a null deb_ after
        // packing means no package came out, and fails.
        if (dirs_ == nullptr)
            GTEST_SKIP() << "dpkg-dev is not installed";
        ASSERT_NE(deb_, nullptr) << *packOutput_;
    }
    // Takes one control field from dpkg-deb -I, which indents them by a blank. Anchoring on the
    // line start keeps Depends from matching inside Pre-Depends. A missing field gives an empty
    // string.
    static std::string field(const std::string &info, const std::string &name)
    {
        std::smatch match;
        return std::regex_search(info, match, std::regex("\n " + name + ": ([^\n]*)")) ? match[1].str() : "";
    }

    static inline TestDirs *dirs_ = nullptr;
    static inline std::string *packOutput_ = nullptr;
    static inline fs::path *deb_ = nullptr;
};

TEST_F(Package, DependsOnTheQtRuntimeFoundFromTheBinariesAndTheDialogsFont)
{
    const CapturedRun info = runCaptured({"dpkg-deb", "-I", deb_->string()}, kPlainEnvironment);
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string depends = field(info.out, "Depends");
    // Substrings, so version limits and suffixed names such as libqt6core6t64 pass as well.
    for (const char *package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "fonts-liberation2"})
        EXPECT_NE(depends.find(package), std::string::npos) << depends;
    EXPECT_EQ(depends.find("kv"), std::string::npos) << "the kit's own libraries travel inside";
}

TEST_F(Package, HoldsTheKitsLibrariesInAFolderOfItsOwnWithItsCopyrightAndChangelog)
{
    const CapturedRun contents = runCaptured({"dpkg-deb", "-c", deb_->string()}, kPlainEnvironment);
    ASSERT_EQ(contents.status, 0) << contents.err;
    for (const char *file : {"./usr/bin/kv_get", "./usr/lib/kv-winsnmp/libkv_platform.so.1",
                             "./usr/lib/kv-winsnmp/libkv_usm.so",
                             "./usr/share/man/man1/kv_get.1.gz", "./usr/share/applications/kv_get.desktop",
                             "./usr/share/doc/kv-winsnmp/copyright", "./usr/share/doc/kv-winsnmp/changelog.gz"})
        EXPECT_NE(contents.out.find(file), std::string::npos) << file;
    // The name part cannot cross a slash: ./usr/lib/libkv_util.so.1 would match,
    // ./usr/lib/kv-winsnmp/libkv_util.so.1 does not.
    EXPECT_FALSE(std::regex_search(contents.out, std::regex(R"( \./usr/lib/[^/\n]+\.so)")))
        << "a library directly in /usr/lib:\n" << contents.out;
}

// The kit's libraries are private: no maintainer script calls ldconfig for them (the package
// has none at all), and lintian has nothing to say about it.
TEST_F(Package, HasNoMaintainerScriptsForItsPrivateLibraries)
{
    const CapturedRun info = runCaptured({"dpkg-deb", "-I", deb_->string()}, kPlainEnvironment);
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char *script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_EQ(info.out.find(std::string(" ") + script), std::string::npos) << script << "\n" << info.out;
}

TEST_F(Package, LintianFindsNoErrorAndNothingAboutItsDescription)
{
    const std::string lintian = findExecutable("lintian");
    if (lintian.empty())
        GTEST_SKIP() << "lintian is not installed";
    const CapturedRun run = runCaptured({lintian, "--tag-display-limit", "0", deb_->string()}, kPlainEnvironment,
                                        std::chrono::minutes(4));
    for (const std::string &line : linesOf(run.out)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_FALSE(line.rfind("W: ", 0) == 0 &&
                     (line.find("description") != std::string::npos || line.find("synopsis") != std::string::npos))
            << line;
        EXPECT_EQ(line.find("maintscript-calls-ldconfig"), std::string::npos) << line;
    }
    EXPECT_NE(run.status, 2) << "lintian could not check the package: " << run.err;
}

} // namespace
