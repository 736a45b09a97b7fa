// Where the programs keep their settings and find their documents, for a program run from a
// build tree, from a private copy and from the installed package.
#include "shell/settings.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav::shell;

namespace {

// Sets the variables the rule reads for one test and puts the earlier values back after it.
class SettingsEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
        set("ZAVDTS_HOME", nullptr);
        set("XDG_CONFIG_HOME", nullptr);
        set("HOME", "/home/ana");
    }
    void TearDown() override {
        for (const auto& [n, v] : saved_) set(n, v ? v->c_str() : nullptr);
    }
    static void set(const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    static void touch(const fs::path& f) { std::ofstream(f) << "\r\n/dados/bddts.fdb\r\nsysdba\r\n\r\n0\r\n"; }

    zav::test::ScratchDir dir_;

private:
    static constexpr const char* kNames[] = {"ZAVDTS_HOME", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SettingsEnv, ConfigFolderComesFromTheEnvironment) {
    const fs::path bin = dir_ / "bin";  // a program folder without settings of its own
    fs::create_directories(bin);
    const unsigned me = ::getuid() == 0 ? 4242 : ::getuid();
    const struct {
        const char* zavdtsHome;
        const char* xdgConfig;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/srv/zav", "/cfg", "/home/ana", "/srv/zav"},
        {nullptr, "/cfg", "/home/ana", "/cfg/zavdts"},
        {"", "/cfg", "/home/ana", "/cfg/zavdts"},             // empty counts as unset
        {nullptr, "relativo", "/home/ana", "/home/ana/.config/zavdts"},  // only an absolute XDG folder counts
        {nullptr, nullptr, "/home/ana", "/home/ana/.config/zavdts"},
    };
    for (const auto& c : cases) {
        set("ZAVDTS_HOME", c.zavdtsHome);
        set("XDG_CONFIG_HOME", c.xdgConfig);
        set("HOME", c.home);
        EXPECT_EQ(settingsFolderFor(bin, me), fs::path(c.expected))
            << (c.zavdtsHome ? c.zavdtsHome : "-") << " " << (c.xdgConfig ? c.xdgConfig : "-");
    }
}

// Settings beside the program only for the user's own private copy that already has them; an
// installed program (root's folder) and someone else's folder never serve settings.
TEST_F(SettingsEnv, ProgramFolderOnlyForTheUsersOwnCopyWithSettings) {
    const fs::path copy = dir_ / "copia";
    fs::create_directories(copy);
    unsigned owner = ::getuid();
    if (::getuid() == 0) {  // as root the folder can be given to an ordinary user
        owner = 4242;
        ASSERT_EQ(::chown(copy.c_str(), owner, owner), 0);
    }
    const fs::path config = "/home/ana/.config/zavdts";
    EXPECT_EQ(settingsFolderFor(copy, owner), config) << "no zavdts.ibb beside the program";

    touch(copy / kLocationFileName);
    EXPECT_EQ(settingsFolderFor(copy, owner), copy) << "the user's own copy with its settings";
    EXPECT_EQ(settingsFolderFor(copy, owner + 1), config) << "a folder of another user";
    set("ZAVDTS_HOME", "/srv/zav");
    EXPECT_EQ(settingsFolderFor(copy, owner), fs::path("/srv/zav")) << "the variable wins";
    set("ZAVDTS_HOME", nullptr);

    if (::getuid() == 0) {  // an installed program: /usr/bin belongs to root
        ASSERT_EQ(::chown(copy.c_str(), 0, 0), 0);
        EXPECT_EQ(settingsFolderFor(copy, 0), config) << "root never uses the program folder";
    }
    EXPECT_EQ(settingsFolderFor(fs::path("/usr/bin"), 0), config);
}

TEST_F(SettingsEnv, WritersCreateAPrivateSettingsFolder) {
    const fs::path folder = dir_ / "home" / ".config" / "zavdts";
    LocationSettings s;
    s.path = "/dados/bddts.fdb";
    writeLocationSettings(folder / kLocationFileName, s);
    writeDeploymentSettings(folder / kDeploymentFileName, DeploymentSettings{});
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(readLocationSettings(folder / kLocationFileName));
    EXPECT_EQ(readLocationSettings(folder / kLocationFileName)->path, "/dados/bddts.fdb");
}

TEST(DocumentFolder, BesideTheProgramElseTheInstalledDocuments) {
    zav::test::ScratchDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(documentFolderFor(bin), dir.path() / "share" / "doc" / "zavdts");
    EXPECT_EQ(documentFolderFor("/usr/bin"), fs::path("/usr/share/doc/zavdts"));
    std::ofstream(bin / "ajuda.html") << "<html></html>";
    EXPECT_EQ(documentFolderFor(bin), bin);
}

} // namespace
