// Rules of the shell windows kept in the core: slideshow, menu table, location dialog,
// release decisions, idle check and the messages between programs.
#include "access/idle_countdown.hpp"
#include "access/program_link_protocol.hpp"
#include "release/release_program.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/main_menu.hpp"
#include "shell/slideshow.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;

// The map index runs 1 through 5 and wraps back to 1, never to 0. Picture 0 stays visible the
// whole time.
TEST(Slideshow, PicturesComeUpInTurnUnderTheFirstOne) {
    shell::Slideshow s;
    std::vector<int> seen{s.topmost()}, indices;
    for (int i = 0; i < 11; ++i) {
        s.tick();
        seen.push_back(s.topmost());
        indices.push_back(s.indiceMapa());
    }
    // BGZAVD_1 lies beneath BGZAVD_0, so 0 shows while 1 is up.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 2, 3, 4, 5, 0, 2, 3, 4, 5, 0}));
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}));
    EXPECT_TRUE(s.visible(0));
}

TEST(MainMenu, TopMenusHintsAndCommands) {
    const auto& m = shell::mainMenu();
    ASSERT_EQ(m.size(), 4u);
    // Each hint is a short part, then '|', then a long part. The help menu's hint has no bar.
    const char* hints[] = {"1 Configuração|Configuração do Sistema", "2 Manutenção|Manutenção das Tabelas do Sistema",
                           "6 Relatórios|Relatórios do Sistema", "Ajuda do Sistema"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i].hint, hints[i]);
    EXPECT_EQ(m[0].children[2].caption, "&Controle de Acesso");
    EXPECT_EQ(m[0].children[2].hint, "Controle de Acesso");
    EXPECT_EQ(m[1].children.back().hint, "2.99 Importar DTS");
    EXPECT_TRUE(m[1].children.back().rights);
    EXPECT_FALSE(m[1].children.back().captionFromHint);
    EXPECT_EQ(m[3].children.back().command, shell::MenuCommand::Versao);
}

// The short hint is the text before the first '|' and the long hint is all text after it, so
// "a|b|c" gives "a" and "b|c". A hint with no bar gives the whole text for both parts, and an
// empty hint gives two empty parts.
TEST(MainMenu, HintParts) {
    const struct {
        const char* hint;
        const char* s;
        const char* l;
    } cases[] = {{"1.4 Liberar BD|Execute", "1.4 Liberar BD", "Execute"}, {"Espelho de AIH", "Espelho de AIH", "Espelho de AIH"},
                 {"", "", ""}, {"a|b|c", "a", "b|c"}};
    for (const auto& c : cases) {
        EXPECT_EQ(shell::shortHint(c.hint), c.s);
        EXPECT_EQ(shell::longHint(c.hint), c.l);
    }
    // Single '&' accelerator marks are dropped, and "&&" becomes one literal '&'.
    EXPECT_EQ(shell::plainCaption("Re&latórios"), "Relatórios");
    EXPECT_EQ(shell::plainCaption("A && B"), "A & B");
}

// The answer is looked up per class name, so a suffixed class such as TFoLAIH02R can differ from
// TFoLAIH25A or TFoLAIH03R.
TEST(MainMenu, ReportRightsFollowTheTable) {
    const struct {
        const char* cls;
        bool rights;
    } cases[] = {{"TFoLAIH14", true}, {"TFoLAIH25A", false}, {"TFoLAIH03R", false}, {"TFoLAIH02R", true},
                 {"TFoLAIH22", false}, {"TFoLAIH36", true}, {"TFoLaih23", true}};
    for (const auto& c : cases) EXPECT_EQ(shell::reportAppliesRights(c.cls), c.rights) << c.cls;
}

// Letter case does not matter: "BdDtS2.FDB" passes. A path without the name fails, and so does an
// empty one.
TEST(LocationRules, PathMustNameTheConsolidatedDatabase) {
    const struct {
        const char* path;
        bool ok;
    } cases[] = {{"C:\\BDDTS\\bddts.fdb", true}, {"/srv/BdDtS2.FDB", true}, {"C:\\BASES\\consolidado.fdb", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(shell::caminhoContemBddts(c.path), c.ok) << c.path;
}

// An old station's settings name the database by a Windows path: on this computer that is no
// path at all; through a server it is the server's own path and is left to it.
TEST(LocationRules, WindowsPathsOfADatabaseOnThisComputer) {
    // With no server, a drive letter with either slash, a UNC share or a relative path with
    // backslashes counts as Windows. A slash-rooted path and a bare file name do not. Once a
    // server is named, every path is left to it.
    const struct {
        const char* server;
        const char* path;
        bool windows;
    } cases[] = {{"", "C:\\DADOS\\BDDTS.FDB", true},  {"", "d:/dados/bddts.fdb", true},
                 {"", "\\\\SRV\\DADOS\\BDDTS.FDB", true}, {"", "dados\\BDDTS.FDB", true},
                 {"", "/dados/BDDTS.FDB", false},        {"", "BDDTS.FDB", false},
                 {"srv", "C:\\DADOS\\BDDTS.FDB", false}, {"srv", "/dados/BDDTS.FDB", false}};
    for (const auto& c : cases) {
        shell::LocationSettings s;
        s.server = c.server;
        s.path = c.path;
        EXPECT_EQ(shell::caminhoLocalDoWindows(s), c.windows) << c.server << " " << c.path;
    }
}

// The database name is the path alone when there is no server, and "server:path" when there is
// one.
TEST(LocationRules, ConnectionFromTheSettings) {
    shell::LocationSettings s;
    s.path = "/d/bddts.fdb";
    s.user = "sysdba";
    s.password = "pw";
    EXPECT_EQ(shell::connectParamsFrom(s).database, "/d/bddts.fdb");
    s.server = "srv";
    const auto p = shell::connectParamsFrom(s);
    EXPECT_EQ(p.database, "srv:/d/bddts.fdb");
    EXPECT_EQ(p.user, "sysdba");
    EXPECT_EQ(p.password, "pw");
    // The first flag decides whether the typed server is kept; when it is false, the server comes
    // out empty.
    EXPECT_EQ(shell::settingsFromDialog(false, "srv", "p", "u", "w", 0).server, "");
    EXPECT_EQ(shell::settingsFromDialog(true, "srv", "p", "u", "w", 0).server, "srv");
}

TEST(ReleaseRules, InstalledLine) {
    EXPECT_EQ(release::captionRelease(), "Release 4.50");
    // The number is written with two decimals, so 440 becomes "4.40". Zero or a negative number
    // means no installed version, so no line.
    EXPECT_EQ(release::linhaVersaoInstalada(440), "Versão 4.40 instalada");
    EXPECT_EQ(release::linhaVersaoInstalada(0), std::nullopt);
    EXPECT_EQ(release::linhaVersaoInstalada(-1), std::nullopt);
}

// One minute counts 30 ticks: the loop counts the 29 ticks that return false, and the 30th returns
// true. The cap of 100 ends the loop if it never fires.
TEST(IdleCheck, CountsDownFromThirtyTicksAMinute) {
    access::IdleCountdown idle(1);
    int ticks = 0;
    while (!idle.tick(true) && ticks < 100) ++ticks;
    EXPECT_EQ(ticks + 1, 30);
    idle.tick(true);
    idle.restart();
    EXPECT_EQ(idle.remaining(), 30);
    // Inactive program: the check waits for the next activation.
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(idle.tick(false));
    EXPECT_FALSE(idle.tick(true));
    EXPECT_TRUE(idle.activated());
    EXPECT_FALSE(idle.activated());
}

TEST(ProgramLinkProtocol, MessagesSurviveTheLine) {
    using access::link::Message;
    // Argument lists may be empty, hold empty strings or hold spaces; each message must come back
    // equal after encode and decode.
    const Message cases[] = {{53, {"1", "2", "p", "velho", "novo"}}, {8, {}}, {54, {"", "x y"}}, {52, {"a", "Z", "O"}}};
    for (const auto& m : cases) {
        const auto line = access::link::encode(m);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(access::link::decode(line), m) << line;
    }
    // A malformed line and an empty line both decode to nothing.
    EXPECT_EQ(access::link::decode("xx 1"), std::nullopt);
    EXPECT_EQ(access::link::decode(""), std::nullopt);
    EXPECT_TRUE(access::link::isSocketName(access::link::socketName(42)));
    EXPECT_FALSE(access::link::isSocketName("outro"));
}

} // namespace
