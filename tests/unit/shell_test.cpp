/*
 * Tests of the shell's helpers: version text, day counts, and the location and deployment settings
 * files. Each file test works in its own scratch directory, writes through the program's own
 * writer or writes raw bytes as another writer would, and reads the result back. Connection names
 * built from server and path are checked as text and against the database layer's rule for remote
 * names.
 */
#include "db/connection.hpp"
#include "error.hpp"
#include "shell/controle.hpp"
#include "shell/dates.hpp"
#include "shell/settings.hpp"
#include "support/scratch.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace zav::shell;

TEST(TextoVersao, Formats) {
    const struct {
        int v, b;
        const char* expected;
    } cases[] = {{-1, 0, "inexistente"}, {450, 0, "4.50"}, {540, 0, "5.40"}, {450, 2, "4.50 Beta 2"},
                 {450, 1, "4.50 Beta"},   {110, 0, "1.10"}, {45, 0, ".45"},   {5, 0, ".5"}};
    // The number is read as hundredths: 450 gives "4.50", a value under 100 has nothing before the
    // point (45 gives ".45"), a beta of 1 adds " Beta", higher betas add their number, and -1
    // means no version.
    for (const auto& c : cases) EXPECT_EQ(TextoVersao(c.v, c.b), c.expected) << c.v << "," << c.b;
}

// Both ends count, so a span from a day to itself is one day; text that is not a real calendar
// day, with letters or a thirtieth of February, throws.
TEST(Dates, DiasEntreCountsBothEnds) {
    EXPECT_EQ(DiasEntre("20090501", "20090510"), 10);
    EXPECT_EQ(DiasEntre("20090510", "20090510"), 1);
    EXPECT_EQ(DiasEntre("20090101", "20090131"), 31);
    EXPECT_EQ(DiasEntre("20080228", "20080301"), 3);  // leap year
    EXPECT_EQ(DiasEntre("20071231", "20080101"), 2);
    EXPECT_THROW(DiasEntre("2009AB01", "20090101"), zav::Error);
    EXPECT_THROW(DiasEntre("20090230", "20090301"), zav::Error);
}

// Only weekdays count: a Monday-to-Sunday week gives five, and a first day after the last gives
// zero, not a negative count.
TEST(Dates, DiasUteis) {
    EXPECT_EQ(DiasUteis("20120326", "20120401"), 5);  // Monday to Sunday
    EXPECT_EQ(DiasUteis("20120331", "20120401"), 0);  // a weekend
    EXPECT_EQ(DiasUteis("20120402", "20120401"), 0);  // last before first
}

TEST(LocationSettings, WritesFiveCrLfLinesForItsOwnerOnly) {
    zav::test::ScratchDir dir;
    const auto file = dir / kLocationFileName;
    LocationSettings s;
    s.path = "C:\\BDDTS\\bddts.fdb";
    s.user = "sysdba";
    s.password = "segredo";
    writeLocationSettings(file, s);
    // Server (empty here), path, user, password and server type, each ended by CR LF.
    EXPECT_EQ(zav::util::readFile(file), "\r\nC:\\BDDTS\\bddts.fdb\r\nsysdba\r\nsegredo\r\n0\r\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The file holds a password, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto back = readLocationSettings(file);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->bdLocal());
    EXPECT_EQ(back->connectionName(), "C:\\BDDTS\\bddts.fdb");

    // With a server set, the name becomes server, colon, path, and the settings are no longer
    // local.
    s.server = "srv";
    s.path = "/dados/bddts.fdb";
    writeLocationSettings(file, s);
    back = readLocationSettings(file);
    EXPECT_FALSE(back->bdLocal());
    EXPECT_EQ(back->connectionName(), "srv:/dados/bddts.fdb");
}

TEST(LocationSettings, ShortOrOddFilesReadWithDefaults) {
    zav::test::ScratchDir dir;
    const auto file = dir / kLocationFileName;
    // A missing file reads as no settings; a file cut short fills the absent fields with an empty
    // password and server type zero.
    EXPECT_FALSE(readLocationSettings(file));  // missing
    zav::util::writeFileAtomically(file, "\r\n/db/bddts.fdb\r\nsysdba\r\n");
    auto s = readLocationSettings(file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->password, "");
    EXPECT_EQ(s->serverType, 0);
    zav::util::writeFileAtomically(file, "\n/db/bddts.fdb\nu\np\nX1\n");  // plain line feeds too
    s = readLocationSettings(file);
    EXPECT_EQ(s->path, "/db/bddts.fdb");
    EXPECT_EQ(s->serverType, 0);
}

TEST(LocationSettings, OldStationsFileIsReadAsItIs) {
    zav::test::ScratchDir dir;
    const auto file = dir / kLocationFileName;
    // Written on Windows by the earlier program: Windows-1252 text, CR LF, a server and a path
    // in the Windows form.
    zav::util::writeFileAtomically(file, "srvdts\r\nD:\\Bases\\Consolida\xe7\xe3o\\BDDTS.FDB\r\nSYSDBA\r\nsenh\xe1\r\n0\r\n");
    auto s = readLocationSettings(file);
    ASSERT_TRUE(s);
    // Bytes that are not valid UTF-8 are taken as Windows-1252 and come back as UTF-8.
    EXPECT_EQ(s->path, "D:\\Bases\\Consolidação\\BDDTS.FDB");
    EXPECT_EQ(s->password, "senhá");
    EXPECT_EQ(s->user, "SYSDBA");
    EXPECT_FALSE(s->bdLocal());
    EXPECT_EQ(s->connectionName(), "srvdts:D:\\Bases\\Consolidação\\BDDTS.FDB");
    // Our own files are UTF-8 and read back as written.
    writeLocationSettings(file, *s);
    EXPECT_EQ(readLocationSettings(file)->path, s->path);
    EXPECT_EQ(readLocationSettings(file)->password, "senhá");
}

TEST(LocationSettings, ConnectionNameRule) {
    const struct {
        const char* server;
        const char* path;
        const char* name;
        bool remote;
    } cases[] = {
        {"", "C:\\BDDTS\\bddts.fdb", "C:\\BDDTS\\bddts.fdb", false},
        {"", "C:/BDDTS/bddts.fdb", "C:/BDDTS/bddts.fdb", false},
        {"", "/dados/bddts.fdb", "/dados/bddts.fdb", false},
        {"srv", "C:\\BDDTS\\bddts.fdb", "srv:C:\\BDDTS\\bddts.fdb", true},
        {"192.168.0.10", "D:\\Bases\\BDDTS.FDB", "192.168.0.10:D:\\Bases\\BDDTS.FDB", true},
        {"srv/3051", "C:\\BDDTS\\bddts.fdb", "srv/3051:C:\\BDDTS\\bddts.fdb", true},
        {"srv", "/dados/bddts.fdb", "srv:/dados/bddts.fdb", true},
    };
    // The server goes before the path with a colon whatever form the path has; a port after a
    // slash stays part of the server.
    for (const auto& c : cases) {
        LocationSettings s;
        s.server = c.server;
        s.path = c.path;
        EXPECT_EQ(s.connectionName(), c.name);
        EXPECT_EQ(zav::db::isRemoteName(s.connectionName()), c.remote) << c.name;
    }
}

TEST(DeploymentSettings, DefaultsAndOverrides) {
    zav::test::ScratchDir dir;
    const auto file = dir / kDeploymentFileName;
    DeploymentSettings d = readDeploymentSettings(file);
    EXPECT_EQ(d.adminPassword, "quillbarn");
    EXPECT_EQ(d.serverFamilyPrefix, "LI-V3.0");
    d.adminPassword = "outra";
    writeDeploymentSettings(file, d);
    EXPECT_EQ(readDeploymentSettings(file).adminPassword, "outra");
    EXPECT_EQ(readDeploymentSettings(file).serverFamilyName, "Firebird 3.0");
    // A file naming one key changes only that key; the others keep their defaults.
    zav::util::writeFileAtomically(file, "[database]\nserver_family_prefix = WI-V1.5\n");
    d = readDeploymentSettings(file);
    EXPECT_EQ(d.serverFamilyPrefix, "WI-V1.5");
    EXPECT_EQ(d.adminPassword, "quillbarn");
}

} // namespace
