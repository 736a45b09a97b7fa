// Passwords kept from the earlier program: refused at log-on with their own message, replaced
// with "users reset" by the administrator, or, when the administrator's own is such a
// password, with the database administrator's credentials.
#include "db/session.hpp"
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
const std::string kOldFormRefusal =
    "zavdts-cli: Acesso negado: a senha deste usuário foi gravada pelo programa anterior e não pode ser "
    "conferida. Peça ao administrador uma nova senha.\n";

class CliOldPasswords : public ::testing::Test {
protected:
    zav::test::ScratchDir dir;
    fs::path home = dir / "home";
    std::string db = (dir / "bddts.fdb").string();

    fs::path secret(const std::string& name, const std::string& value) {
        const fs::path f = dir / (name + ".pw");
        std::ofstream(f) << value << "\n";
        return f;
    }
    void SetUp() override {
        fs::create_directories(home);
        RunResult r = runProgram(kCli, {"init-db", db, "--admin", "admin", "--admin-password-file",
                                        secret("admin", "adm-senha").string()},
                                 {{"ZAVDTS_HOME", home.string()}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = as("admin", "adm-senha",
               {"users", "add", "maria", "--password-file", secret("m", "m-senha").string(), "--tipo", "O"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    RunResult as(const std::string& user, const std::string& password, std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runProgram(kCli, args,
                          {{"ZAVDTS_HOME", home.string()}, {"ZAVDTS_USER", user},
                           {"ZAVDTS_PASSWORD_FILE", secret(user + "-logon", password).string()}});
    }
    RunResult anonymous(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runProgram(kCli, args, {{"ZAVDTS_HOME", home.string()}});
    }
    // Stores a password the way the earlier program left it: its own text, not our hash.
    void keepOldForm(const std::string& user, const std::string& stored) {
        zav::db::ConnectParams p;
        p.database = db;
        zav::db::Session s(p);
        s.exec("update TB_CA_AUSR set PASS = :pPASS where USRK = (select IDNT from TB_CA_USR where NAME = :pNAME)",
               {{"pPASS", stored}, {"pNAME", user}});
    }
};

TEST_F(CliOldPasswords, OldFormIsNeverAcceptedAndTheAdministratorGivesANewOne) {
    keepOldForm("maria", "q7#Lm2");
    // Neither the stored text, nor an empty password, nor the password she had opens it.
    for (const std::string typed : {"q7#Lm2", "", "m-senha"}) {
        const RunResult r = as("maria", typed, {"months"});
        EXPECT_EQ(r.exitCode, 3) << typed;
        EXPECT_EQ(r.err, kOldFormRefusal) << typed;
    }
    // Only the administrator gives new passwords with reset.
    RunResult r = as("admin", "adm-senha", {"users", "reset", "maria", "--password-file", secret("n", "nova-m").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Senha refeita: maria\n");
    r = as("maria", "nova-m", {"months"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = as("maria", "nova-m", {"users", "reset", "admin", "--password-file", secret("x", "xx").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(as("admin", "adm-senha", {"months"}).exitCode, 0);
}

TEST_F(CliOldPasswords, LockedOutAdministratorIsResetWithTheDatabaseAdministratorsCredentials) {
    keepOldForm("admin", "ZZ9!old");
    RunResult r = as("admin", "ZZ9!old", {"months"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, kOldFormRefusal);

    const std::string pw = secret("novo-admin", "adm-nova").string();
    // Without the database administrator's credentials nothing changes.
    r = anonymous({"users", "reset", "admin", "--password-file", pw});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("--db-user e --db-password-file"), std::string::npos) << r.err;
    // With them, only the administrator's password can be given this way.
    const std::string dbPw = secret("sysdba", "qualquer").string();
    r = anonymous({"--db-user", "SYSDBA", "--db-password-file", dbPw, "users", "reset", "maria", "--password-file", pw});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("somente a senha do administrador"), std::string::npos) << r.err;
    r = anonymous({"--db-user", "SYSDBA", "--db-password-file", dbPw, "users", "reset", "admin", "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Senha refeita: admin\n");

    EXPECT_EQ(as("admin", "adm-nova", {"months"}).exitCode, 0);
    EXPECT_EQ(as("admin", "ZZ9!old", {"months"}).exitCode, 3);
    // Once the administrator has a password of ours, the way without log-on is closed.
    r = anonymous({"--db-user", "SYSDBA", "--db-password-file", dbPw, "users", "reset", "admin", "--password-file",
                   secret("outra", "outra").string()});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(as("admin", "adm-nova", {"months"}).exitCode, 0);
}

} // namespace
