// Bringing an installation over: a backup made by the server's own backup tool (gbak) of a
// database at version 1.00 with rows and the earlier program's passwords is restored with
// zavdts-cli restore, the administrator gets a new password, and release --install brings it
// to the current version with its rows.
#include "access/users.hpp"
#include "db/session.hpp"
#include "schema/create_database.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::runProgram;

const std::string kCli = ZAV_CLI_PATH;
const std::string kGbak = "/usr/bin/gbak";

class CliRestore : public ::testing::Test {
protected:
    zav::test::ScratchDir dir;
    fs::path home = dir / "home";
    fs::path backup = dir / "antigo.fbk";
    std::string restored = (dir / "novo" / "bddts.fdb").string();

    fs::path secret(const std::string& name, const std::string& value) {
        const fs::path f = dir / (name + ".pw");
        std::ofstream(f) << value << "\n";
        return f;
    }
    RunResult cli(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        env["ZAVDTS_HOME"] = home.string();
        return runProgram(kCli, args, env);
    }
    std::int64_t count(const std::string& sql) {
        zav::db::ConnectParams p;
        p.database = restored;
        zav::db::Session s(p);
        auto rs = s.query(sql);
        EXPECT_TRUE(rs.next());
        return rs.integer(0);
    }

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(dir / "novo");
        // The old installation: version 1.00, a few years of rows that used to stop the
        // ladder, an administrator whose password the earlier program stored.
        const std::string old = (dir / "antigo.fdb").string();
        {
            zav::db::ConnectParams p;
            p.database = old;
            zav::schema::createBaseDatabase(p).detach();
            zav::db::Session s(p);
            zav::access::createAdministrator(s, zav::access::kAppName, "admin", "descartada");
            s.exec("update TB_CA_AUSR set PASS = 'w#4Pq' where PRNT = -1");
            for (int year = 2006; year <= 2009; ++year) {
                const std::string cmpt = std::to_string(year) + "01";
                s.exec("insert into TB_HAIH (AH_CMPT, AH_OE_GESTOR, AH_SEQ, AH_NUM_AIH) values (:c, 'E350000000', 1, :a)",
                       {{"c", cmpt}, {"a", std::to_string(year) + "000000001"}});
                s.exec("insert into TB_HAIH_STATUS (AIH_ST_OE_GESTOR, AIH_ST_NUM_AIH, AIH_ST_CMPT_PROCESSAMENTO) "
                       "values ('E350000000', :a, :c)",
                       {{"c", cmpt}, {"a", std::to_string(year) + "000000001"}});
                s.exec("insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, "
                       "LA_IND_PRESTADOR, LA_IND_RATEIO, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, "
                       "LA_FINANCIAMENTO, LA_TIPO_FAEC) values (:c, 'E350000000', '2077396', '3', '1', '1', '1', "
                       "'1', '03', '01', '01', '02', '06', '000000')",
                       {{"c", cmpt}});
            }
        }
        ASSERT_TRUE(fs::exists(kGbak)) << "gbak (firebird3.0-utils) is needed to make the backup";
        const RunResult b = runProgram(kGbak, {"-b", "-user", "SYSDBA", old, backup.string()});
        ASSERT_EQ(b.exitCode, 0) << b.err << b.out;
    }
};

TEST_F(CliRestore, BackupOfAnOldInstallationReachesTheCurrentVersionWithItsRows) {
    RunResult r = cli({"restore", backup.string(), restored});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Restaurando " + backup.string() + " em " + restored + "\n", 0), 0u) << r.out;
    // The engine's own progress lines come through.
    EXPECT_NE(r.out.find("restoring table TB_HAIH"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Banco de dados restaurado: " + restored + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("Versão do programa no banco de dados: 1.00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("release --install"), std::string::npos) << r.out;
    EXPECT_EQ(count("select count(*) from TB_HAIH"), 4);

    // Nothing existing is replaced.
    r = cli({"restore", backup.string(), restored});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zavdts-cli: O arquivo já existe e não será sobrescrito: " + restored + "\n");
    // A file that is not a backup fails and leaves no database behind.
    const std::string other = (dir / "novo" / "outro.fdb").string();
    r = cli({"restore", secret("lixo", "isto não é um backup").string(), other});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(other));

    // The administrator's password is the earlier program's: refused, then given anew with
    // the database administrator's credentials, then the release runs as him.
    const auto logon = std::map<std::string, std::string>{{"ZAVDTS_USER", "admin"},
                                                          {"ZAVDTS_PASSWORD_FILE", secret("adm", "nova-senha").string()}};
    r = cli({"--db", restored, "release", "--install"}, logon);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    r = cli({"--db", restored, "--db-user", "SYSDBA", "--db-password-file", secret("sysdba", "masterkey").string(), "users",
             "reset", "admin", "--password-file", secret("adm2", "nova-senha").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"--db", restored, "release", "--install"}, logon);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Instalação concluída com sucesso"), std::string::npos) << r.out;

    EXPECT_EQ(count("select count(*) from TB_CONTROLE where CTR_VERSAO_ZAVD = 450 and CTR_VERSAO_BDZAV = 540"), 1);
    EXPECT_EQ(count("select count(*) from TB_HAIH"), 4);
    EXPECT_EQ(count("select count(*) from TB_HAIH_STATUS where AIH_ST_PARCELA = '000001'"), 4);
    EXPECT_EQ(count("select count(*) from TB_HLA where LA_CONTRATO = '0000'"), 4);
}

} // namespace
