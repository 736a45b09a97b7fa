// zavdts-cli init-db and release, run as a user runs them, checked with an independent
// connection (isql-fb) where it matters.
#include "access/users.hpp"
#include "db/session.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::runProgram;

const std::string kCli = ZAV_CLI_PATH;

class Cli : public ::testing::Test {
protected:
    zav::test::ScratchDir dir;
    fs::path home = dir / "home";
    fs::path pwFile = dir / "admin.pw";
    const std::string password = "S3nha forte ção";

    void SetUp() override {
        fs::create_directories(home);
        std::ofstream(pwFile) << password << "\n";
    }
    std::map<std::string, std::string> env() const {
        // The administrator logs on where a command asks for it.
        return {{"ZAVDTS_HOME", home.string()}, {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pwFile.string()}};
    }
    RunResult cli(const std::vector<std::string>& args) const { return runProgram(kCli, args, env()); }
    RunResult initDb(const std::string& path, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> a = extra;
        a.insert(a.end(), {"init-db", path, "--admin", "admin", "--admin-password-file", pwFile.string()});
        return cli(a);
    }
};

// Runs statements through isql-fb, an independent client, and returns its output.
std::string isql(const std::string& database, const std::string& sql, const std::string& password = "") {
    std::vector<std::string> args = {"-q", "-user", "SYSDBA"};
    if (!password.empty()) args.insert(args.end(), {"-password", password});
    args.push_back(database);
    const RunResult r = runProgram("/usr/bin/isql-fb", args, {}, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

TEST_F(Cli, InitDbCreatesACompleteDatabaseAtTheCurrentVersion) {
    const std::string db = (dir / "bddts.fdb").string();
    const RunResult r = initDb(db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("4.50"), std::string::npos) << r.out;

    const std::string out = isql(db,
                                 "select trim(CTR_VERSAO_ZAVD) || '/' || trim(CTR_VERSAO_BDZAV) as V from TB_CONTROLE;\n"
                                 "select count(*) as UFS from TB_UF;\n"
                                 "select count(*) as MUNS from TB_MUN;\n"
                                 "select TIPO, PRNT, PASS from TB_CA_AUSR;\n");
    EXPECT_NE(out.find("450/540"), std::string::npos) << out;
    EXPECT_NE(out.find("27"), std::string::npos) << out;
    EXPECT_NE(out.find("5570"), std::string::npos) << out;
    // The administrator's password is stored as a salted hash, never as typed.
    EXPECT_NE(out.find("$argon2id$"), std::string::npos) << out;
    EXPECT_EQ(out.find("S3nha"), std::string::npos) << out;
    EXPECT_EQ(out.find("ahneS3"), std::string::npos) << out;
    // The file is its owner's alone: whoever opens it embedded may act as its administrator.
    EXPECT_EQ(fs::status(db).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Cli, InitDbConfinesTheQueryUser) {
    const std::string db = (dir / "bddts.fdb").string();
    ASSERT_EQ(initDb(db).exitCode, 0);
    // Seen by isql-fb attached embedded as the query user: the engine refuses what it holds no
    // right on and gives it the tables the tool shows.
    const std::string sequence = "select gen_id(GETUSRIDNT, 0) as G from rdb$database;";
    const std::string before = isql(db, sequence);
    const RunResult r = runProgram("/usr/bin/isql-fb", {"-q", "-user", "ZAVCONSULTA", db}, {},
                                   "select count(*) as UFS from TB_UF;\n"
                                   "select PASS from TB_CA_AUSR;\nselect CTR_VERSAO_ZAVD from TB_CONTROLE;\n"
                                   "select gen_id(GETUSRIDNT, 1) from TB_UF;\nselect * from GETUSRIDNT;\n");
    EXPECT_NE(r.out.find("27"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("argon2"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("no permission for SELECT access to TABLE TB_CA_AUSR"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no permission for SELECT access to TABLE TB_CONTROLE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no permission for USAGE access to GENERATOR GETUSRIDNT"), std::string::npos) << r.err;
    // The procedure is refused too (the engine names the first right missing: the sequence
    // its body moves, before EXECUTE on the procedure itself).
    std::size_t refusals = 0;
    for (auto at = r.err.find("SQLSTATE = 28000"); at != std::string::npos; at = r.err.find("SQLSTATE = 28000", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 4u) << r.err;
    EXPECT_EQ(isql(db, sequence), before);
}

TEST_F(Cli, ReleaseInstallsTheQueryUserWithoutTouchingTheVersions) {
    const std::string db = (dir / "bddts.fdb").string();
    ASSERT_EQ(initDb(db).exitCode, 0);
    // A database made before the query user existed.
    isql(db, "revoke all on all from ZAVCONSULTA; commit;");
    RunResult r = cli({"--db", db, "query", "select count(*) from tb_uf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("ZAVCONSULTA"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("release"), std::string::npos) << r.err;

    r = cli({"--db", db, "release", "--install"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("Instalando"), std::string::npos) << r.out;
    EXPECT_NE(isql(db, "select trim(CTR_VERSAO_ZAVD) || '/' || trim(CTR_VERSAO_BDZAV) as V from TB_CONTROLE;").find("450/540"),
              std::string::npos);
    r = cli({"--db", db, "query", "--sem-cabecalho", "select count(*) from tb_uf"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "27\n");
}

TEST_F(Cli, PasswordFilesAreReadUpToFourKilobytes) {
    const std::string db = (dir / "bddts.fdb").string();
    ASSERT_EQ(initDb(db).exitCode, 0);
    const fs::path longest = dir / "longest.pw", tooLong = dir / "long.pw";
    std::ofstream(longest) << std::string(4096, 'a');
    std::ofstream(tooLong) << std::string(4000, 'a') << "\n" << std::string(97, 'b');
    const struct {
        std::string file;
        int exitCode;
        const char* message;
    } cases[] = {
        {"/dev/zero", 1, "passa de 4096 bytes"},
        {tooLong.string(), 1, "passa de 4096 bytes"},
        {longest.string(), 3, "Acesso negado: Senha Inválida"},  // read whole, then refused as a password
    };
    for (const auto& c : cases) {
        for (const char* option : {"--password-file", "--db-password-file"}) {
            if (c.exitCode == 3 && std::string(option) == "--db-password-file") continue;
            const RunResult r = runProgram(kCli, {"--db", db, "--user", "admin", option, c.file, "release"},
                                           {{"ZAVDTS_HOME", home.string()}});
            EXPECT_EQ(r.exitCode, c.exitCode) << option << " " << c.file << ": " << r.err;
            EXPECT_TRUE(oneLine(r.err)) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
}

TEST_F(Cli, InitDbRefusesAndExplains) {
    const std::string existing = (dir / "existing_bddts.fdb").string();
    std::ofstream(existing) << "not a database";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"init-db", existing, "--admin", "admin", "--admin-password-file", pwFile.string()}, 1, "já existe"},
        {{"init-db", (dir / "a.fdb").string(), "--admin-password-file", pwFile.string()}, 2, "--admin"},
        {{"init-db", (dir / "b.fdb").string(), "--admin", "admin"}, 2, "--admin-password-file"},
        {{"init-db", (dir / "c.fdb").string(), "--admin", "admin", "--admin-password-file", (dir / "none").string()}, 1, "senha"},
        {{"init-db", (dir / "no" / "such" / "BDDTS.FDB").string(), "--admin", "admin", "--admin-password-file", pwFile.string()},
         1, "A pasta " + (dir / "no" / "such").string() + " não existe; crie-a antes."},
        // The programs open only a database whose name contains BDDTS.
        {{"init-db", (dir / "consolidado.fdb").string(), "--admin", "admin", "--admin-password-file", pwFile.string()},
         2, "O nome do banco de dados deve conter BDDTS (por exemplo /dados/BDDTS.FDB)"},
        {{"init-db", (dir / "e.fdb").string(), "--admin", "admin", "--admin-password-file", pwFile.string(), "--adm", "x"},
         2, "Opção desconhecida: --adm (veja zavdts-cli init-db --help)"},
        {{"frobnicate"}, 2, "desconhecido"},
    };
    for (const auto& c : cases) {
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(zav::util::readFile(existing), "not a database");
    for (const char* f : {"a.fdb", "b.fdb", "c.fdb", "consolidado.fdb", "e.fdb"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
}

TEST_F(Cli, FailedInitDbLeavesNothingBehind) {
    // An administrator's name longer than the users' column is refused before anything is made
    // (a failure once the database exists is the interrupted case below).
    const std::string db = (dir / "half_bddts.fdb").string();
    const RunResult r = cli({"init-db", db, "--admin", std::string(61, 'x'), "--admin-password-file", pwFile.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "zavdts-cli: Valor longo demais para --admin: o nome do administrador tem no máximo 60 caracteres.\n");
    EXPECT_FALSE(fs::exists(db));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "only home and the password";
}

// An init-db stopped by a signal, or killed outright, never leaves a half database under the
// name asked for: the next init-db of the same name works and removes what the killed one left.
TEST_F(Cli, InterruptedInitDbDoesNotBlockTheNextOne) {
    const std::string db = (dir / "bddts.fdb").string();
    auto partials = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) n += e.path().filename().string().find(".criando-") != std::string::npos;
        return n;
    };
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        // What the engine of a process killed in the middle of its work leaves in the database's
        // lock folder is cleared by the next program on it.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (const auto& [k, v] : env()) ::setenv(k.c_str(), v.c_str(), 1);
            ::execl(kCli.c_str(), kCli.c_str(), "init-db", db.c_str(), "--admin", "admin", "--admin-password-file",
                    pwFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the database is being made, then stop the program.
        for (int i = 0; i < 400 && partials() == 0; ++i) ::usleep(10000);
        ASSERT_EQ(partials(), 1);
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_FALSE(fs::exists(db));
        EXPECT_EQ(partials(), sig == SIGTERM ? 0 : 1);
    }
    const RunResult r = initDb(db);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(db));
    EXPECT_EQ(partials(), 0);
}

TEST_F(Cli, ReleaseShowsVersionsAndInstallsWhatIsMissing) {
    const std::string db = zav::test::copyBaseDatabase(dir.path());
    {
        // The delivered database gets its administrator the way init-db gives one.
        zav::db::ConnectParams p;
        p.database = db;
        zav::db::Session s(p);
        zav::access::createAdministrator(s, zav::access::kAppName, "admin", password);
    }
    RunResult r = cli({"--db", db, "release"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Versão do programa no banco de dados: 1.00"), std::string::npos) << r.out;

    r = cli({"--db", db, "release", "--install"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\nVersão 1.00 instalada\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nInstalando Versão 1.10 do Sistema\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nVersão 4.50 instalada\n\nInstalação concluída com sucesso\n"), std::string::npos) << r.out;
    EXPECT_NE(isql(db, "select trim(CTR_VERSAO_ZAVD) || '/' || trim(CTR_VERSAO_BDZAV) as V from TB_CONTROLE;").find("450/540"),
              std::string::npos);

    // Nothing left to install: success without a step.
    r = cli({"--db", db, "release", "--install"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("Instalando"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Instalação concluída com sucesso"), std::string::npos) << r.out;
}

TEST_F(Cli, SettingsFileNamesTheDatabase) {
    const std::string db = (dir / "bddts.fdb").string();
    ASSERT_EQ(initDb(db).exitCode, 0);

    RunResult r = cli({"release"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("zavdts.ibb"), std::string::npos) << r.err;

    std::ofstream(home / "zavdts.ibb", std::ios::binary) << "\r\n" << db << "\r\nsysdba\r\nx\r\n0\r\n";
    r = cli({"release"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("4.50"), std::string::npos) << r.out;

    r = cli({"--db", (dir / "missing.fdb").string(), "release"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("missing.fdb"), std::string::npos) << r.err;
}

TEST_F(Cli, NetworkDatabaseThroughTheServer) {
    const auto server = zav::test::testServer();
    if (!server.configured()) GTEST_SKIP() << "no test server configured (scripts/test starts one)";
    const fs::path serverPw = dir / "server.pw";
    std::ofstream(serverPw) << server.password << "\n";
    const std::string name = server.host + ":" + server.dir + "/cli-" + dir.path().filename().string() + "-bddts.fdb";

    RunResult r = initDb(name, {"--db-password-file", serverPw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"--db", name, "--db-password-file", serverPw.string(), "release"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Versão do banco de dados: 5.40"), std::string::npos) << r.out;

    const fs::path wrong = dir / "wrong.pw";
    std::ofstream(wrong) << "wrong\n";
    r = cli({"--db", name, "--db-password-file", wrong.string(), "release"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(oneLine(r.err)) << r.err;

    // Through the server the query user has a password of its own, made by init-db and kept in
    // the deployment settings; the query tool attaches with it.
    const std::string conf = zav::util::readFile(home / "zavdts.conf");
    EXPECT_NE(conf.find("query_password = "), std::string::npos) << conf;
    EXPECT_EQ(fs::status(home / "zavdts.conf").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    r = cli({"--db", name, "--db-password-file", serverPw.string(), "query", "select uf_sigla from tb_uf where uf_cod = 35"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "UF_SIGLA\nSP\n");
    const std::string sequence = "select gen_id(GETUSRIDNT, 0) as G from rdb$database;";
    const std::string before = isql(name, sequence, server.password);
    r = cli({"--db", name, "--db-password-file", serverPw.string(), "query",
             "select q'{'}' x, gen_id(GETUSRIDNT, -5) from tb_uf"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Verifique o comando. (gerador não permitido: GEN_ID)\n");
    EXPECT_EQ(isql(name, sequence, server.password), before);

    const std::string out = isql(name, "select count(*) as MUNS from TB_MUN; drop database;", server.password);
    EXPECT_NE(out.find("5570"), std::string::npos) << out;
}

} // namespace
