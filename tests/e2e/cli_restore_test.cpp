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

#include <algorithm>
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
    std::string old = (dir / "antigo.fdb").string();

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
    // The restored file is its owner's alone.
    EXPECT_EQ(fs::status(restored).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A file that is not a backup fails and leaves no database behind.
    const std::string other = (dir / "novo" / "outro-bddts.fdb").string();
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

// Files in a folder (what a failed restore must not leave: the database, a partial file).
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

// Backups a restore must refuse, each with the one line it ends with. The engine's tool asks
// for the next volume of a backup cut short ("Name:") and waits while its input is open: the
// command runs here with an input that stays open, as a terminal's does.
TEST_F(CliRestore, BackupsThatAreNotAnOldInstallationEndWithOneLineAndLeaveNothing) {
    const std::string good = readFile(backup);
    ASSERT_GT(good.size(), 4096u);
    // Format version of the backup (4 bytes, least significant first, after the first three).
    ASSERT_EQ(static_cast<unsigned char>(good[3]), 10u) << "backup format of this engine";

    // A database that is not a consolidated one: tables of its own, no control row.
    const fs::path otherDb = dir / "outro.fdb";
    {
        zav::db::ConnectParams p;
        p.database = otherDb.string();
        p.forcedWrites = false;
        zav::db::Session s(zav::db::Connection::create(p));
        s.execRaw("create table CLIENTES (ID integer, NOME varchar(40))");
        s.exec("insert into CLIENTES values (1, 'ANA')");
    }
    const fs::path foreign = dir / "outro.fbk";
    ASSERT_EQ(runProgram(kGbak, {"-b", "-user", "SYSDBA", otherDb.string(), foreign.string()}).exitCode, 0);

    std::string newer = good;
    newer[3] = 11;
    std::string damaged = good.substr(0, 64) + std::string(512, '\xff') + good.substr(64 + 512);
    const struct {
        const char* name;
        std::string bytes;  // empty: the backup made above of another database
        std::string line;   // expected on standard error, after "zavdts-cli: "
    } cases[] = {
        {"outro-banco", {}, "O backup {B} não é de um banco de dados consolidado (não tem a(s) tabela(s) TB_CONTROLE, "
                            "TB_HAIH, TB_CA_AUSR); nada foi restaurado."},
        {"cortado", good.substr(0, good.size() / 2),
         "O arquivo de backup {B} está incompleto (cortado antes do fim): copie-o de novo da origem e repita a "
         "restauração."},
        {"danificado", damaged,
         "O arquivo {B} não é um backup do Firebird ou está danificado: copie-o de novo da origem e repita a "
         "restauração."},
        {"texto", "isto não é um backup\n",
         "O arquivo {B} não é um backup do Firebird ou está danificado: copie-o de novo da origem e repita a "
         "restauração."},
        {"mais-novo", newer,
         "O backup {B} foi feito por uma versão do Firebird mais nova que a deste servidor (formato de backup 11): "
         "restaure-o num servidor dessa versão, ou faça o backup com o gbak da versão deste servidor."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / (std::string("alvo-") + c.name);
        fs::create_directories(folder);
        const fs::path file = c.bytes.empty() ? foreign : dir / (std::string(c.name) + ".fbk");
        if (!c.bytes.empty()) writeFile(file, c.bytes);
        const std::string target = (folder / "BDDTS.FDB").string();
        const RunResult r = zav::test::runProgramWithOpenInput(kCli, {"restore", file.string(), target},
                                                               {{"ZAVDTS_HOME", home.string()}}, 120);
        ASSERT_NE(r.exitCode, -2) << "the restore waited on its input: " << r.out;
        EXPECT_EQ(r.exitCode, 1) << r.out;
        std::string line = c.line;
        line.replace(line.find("{B}"), 3, file.string());
        EXPECT_EQ(r.err, "zavdts-cli: " + line + "\n");
        EXPECT_EQ(r.out.find("Name:"), std::string::npos) << r.out;
        EXPECT_TRUE(filesIn(folder).empty() || filesIn(folder) == std::vector<std::string>{".BDDTS.FDB.lock"})
            << ::testing::PrintToString(filesIn(folder));
    }
}

// The target follows init-db's rule: a name without BDDTS could never be opened by the programs.
TEST_F(CliRestore, TargetNameMustContainBddts) {
    const std::string target = (dir / "novo" / "consolidado.fdb").string();
    const RunResult r = cli({"restore", backup.string(), target});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "zavdts-cli: O nome do banco de dados deve conter BDDTS (por exemplo /dados/BDDTS.FDB): " +
                         target + "\n");
    EXPECT_FALSE(fs::exists(target));
}

// An old installation whose passwords the access control kept narrower than a password of ours
// (VARCHAR(30)): the restore widens the column, and the administrator's new password is kept.
TEST_F(CliRestore, NarrowPasswordColumnIsWidenedByTheRestore) {
    {
        zav::db::ConnectParams p;
        p.database = old;
        zav::db::Session s(p);
        s.execRaw("drop table TB_CA_AUSR");
        s.execRaw("create table TB_CA_AUSR (APPK integer not null, USRK integer not null, PRNT integer, TIPO char(1), "
                  "PASS varchar(30), ENAB char(1), CRBY integer, constraint PKAUSR primary key (APPK, USRK))");
        s.execRaw("create index ixUser on TB_CA_AUSR (USRK)");
        s.exec("insert into TB_CA_AUSR select a.IDNT, u.IDNT, -1, 'A', 'w#4Pq', 'T', -1 from TB_CA_APP a, TB_CA_USR u "
               "where u.NAME = 'admin'");
    }
    fs::remove(backup);
    ASSERT_EQ(runProgram(kGbak, {"-b", "-user", "SYSDBA", old, backup.string()}).exitCode, 0);

    RunResult r = cli({"restore", backup.string(), restored});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Banco de dados restaurado: " + restored + "\nColuna TB_CA_AUSR.PASS passa de VARCHAR(30) "
                         "para VARCHAR(128)\n"),
              std::string::npos)
        << r.out;
    r = cli({"--db", restored, "--db-user", "SYSDBA", "--db-password-file", secret("sysdba", "masterkey").string(),
             "users", "reset", "admin", "--password-file", secret("adm", "nova-senha").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Senha refeita: admin\n");
    r = cli({"--db", restored, "release", "--install"},
            {{"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", secret("adm2", "nova-senha").string()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(count("select count(*) from TB_CONTROLE where CTR_VERSAO_ZAVD = 450"), 1);
}

} // namespace
