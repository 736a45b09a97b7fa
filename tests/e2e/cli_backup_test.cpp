// zavdts-cli backup on a database of this computer (the embedded engine's backup service) and
// the restore drill of the guide: the backup restored into a new database holds the same rows.
#include "e2e/cli_archive_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using zav::test::RunResult;

namespace {

class CliBackup : public zav::test::CliArchives {};

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(CliBackup, BackupIsRestoredWithEveryRowAndNeverReplacesAFile) {
    const std::string db = newDatabase("BDDTS.FDB");
    const fs::path feb = generate({"--month", "201202", "--admissions", "30"});
    ASSERT_EQ(cli(db, {"import", feb.string()}).exitCode, 0);

    const fs::path fbk = dir / "copias" / "BDDTS-1.fbk";
    fs::create_directories(fbk.parent_path());
    const RunResult b = cli(db, {"backup", fbk.string()});
    ASSERT_EQ(b.exitCode, 0) << b.err << b.out;
    EXPECT_EQ(b.out.rfind("Gravando o backup de " + db + " em " + fbk.string() + "\n", 0), 0u) << b.out;
    EXPECT_NE(b.out.find("writing data for table TB_HAIH\n"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("Backup gravado: " + fbk.string() + " ("), std::string::npos) << b.out;
    EXPECT_EQ(fs::status(fbk).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Nothing but the backup is left in its folder (no partial file).
    EXPECT_EQ(std::distance(fs::directory_iterator(fbk.parent_path()), fs::directory_iterator()), 1);

    // --quiet: the service's lines are left out, the result stays.
    const fs::path quiet = dir / "copias" / "BDDTS-2.fbk";
    const RunResult q = cli(db, {"--quiet", "backup", quiet.string()});
    ASSERT_EQ(q.exitCode, 0) << q.err;
    EXPECT_EQ(q.out.find("gbak:"), std::string::npos) << q.out;
    EXPECT_NE(q.out.find("Backup gravado: "), std::string::npos) << q.out;

    // An existing file is never replaced; a folder that does not exist is named.
    const std::string before = fileText(fbk);
    const RunResult again = cli(db, {"backup", fbk.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("o arquivo já existe e não será sobrescrito: " + fbk.string()), std::string::npos) << again.err;
    EXPECT_EQ(fileText(fbk), before);
    const RunResult nowhere = cli(db, {"backup", (dir / "nao-existe" / "x.fbk").string()});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("não existe"), std::string::npos) << nowhere.err;

    // The drill: restored into a new database, the same rows; the application logs on there.
    const std::string drill = (dir / "BDDTS-teste.FDB").string();
    const RunResult r = zav::test::runProgram(kCli, {"restore", fbk.string(), drill}, env());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    for (const char* table : {"TB_HAIH", "TB_HPA", "TB_ESTAGIO_REMESSA", "TB_PR", "TB_CONTROLE"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rows(drill, table), rows(db, table));
    }
    EXPECT_EQ(cli(drill, {"months"}).out, "201202\n");
}

} // namespace
