// zavdts-cli log-on and user administration, run as a user runs them.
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

class CliUsers : public ::testing::Test {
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
        const RunResult r = runProgram(kCli, {"init-db", db, "--admin", "admin", "--admin-password-file",
                                              secret("admin", "adm-senha").string()},
                                       {{"ZAVDTS_HOME", home.string()}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Runs as a user, through the environment.
    RunResult as(const std::string& user, const std::string& password, std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runProgram(kCli, args,
                          {{"ZAVDTS_HOME", home.string()}, {"ZAVDTS_USER", user},
                           {"ZAVDTS_PASSWORD_FILE", secret(user + "-logon", password).string()}});
    }
    RunResult admin(std::vector<std::string> args) { return as("admin", "adm-senha", std::move(args)); }
};

TEST_F(CliUsers, LogonIsRequiredAndAWrongPasswordExitsWith3) {
    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--db", db, "release"}, {}, 3, "Nenhum Usuário foi especificado"},
        {{"--db", db, "--user", "admin", "--password-file", secret("x", "errada").string(), "release"}, {}, 3,
         "Acesso negado: Senha Inválida"},
        {{"--db", db, "release", "--user", "ninguem"}, {}, 3, "Acesso negado: Senha Inválida"},  // as for a wrong password
        {{"--db", db, "users", "list"}, {{"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", secret("y", "nao").string()}}, 3,
         "Acesso negado: Senha Inválida"},
    };
    for (const auto& c : cases) {
        auto env = c.env;
        env["ZAVDTS_HOME"] = home.string();
        const RunResult r = runProgram(kCli, c.args, env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err, std::string("zavdts-cli: ") + c.message + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Options before the command, after it, or the environment: all log on.
    RunResult r = runProgram(kCli, {"--db", db, "--user", "admin", "--password-file", secret("ok", "adm-senha").string(), "release"},
                             {{"ZAVDTS_HOME", home.string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = runProgram(kCli, {"--db", db, "users", "list", "--user", "admin", "--password-file", secret("ok", "adm-senha").string()},
                   {{"ZAVDTS_HOME", home.string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(CliUsers, AdministrationFromAddToRemove) {
    RunResult r = admin({"users", "add", "gerente", "--password-file", secret("g", "g-senha").string(), "--tipo", "M",
                         "--nome", "Gerente D'Ávila", "--cpf", "12345678901"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = admin({"users", "add", "operador", "--password-file", secret("o", "o-senha").string(), "--gerente", "gerente"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = admin({"users", "add", "operador", "--password-file", secret("o", "o-senha").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zavdts-cli: Este Usuário já existe\n");

    r = admin({"users", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Usuário\tTipo\tGerente\tCriado por\tAtivo\tNome\tCPF\tSenha\n"
                     "admin\tAdministrador\t---\tAAC\tSim\tadmin\t\t\n"
                     "  gerente\tGerente\tadmin\tadmin\tSim\tGerente D'Ávila\t12345678901\t\n"
                     "    operador\tOperador\tgerente\tadmin\tSim\toperador\t\t\n");

    // The manager logs on and sees his branch only.
    r = as("gerente", "g-senha", {"users", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("admin\tAdministrador"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  operador\tOperador"), std::string::npos) << r.out;

    r = as("gerente", "g-senha", {"users", "passwd", "operador", "--password-file", secret("o2", "o-nova").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(as("operador", "o-senha", {"users", "list"}).exitCode, 3);
    EXPECT_EQ(as("operador", "o-nova", {"users", "list"}).exitCode, 0);
    // An operator changes his own password; he cannot touch others.
    r = as("operador", "o-nova", {"users", "passwd", "operador", "--password-file", secret("o3", "o-3").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = as("operador", "o-3", {"users", "remove", "gerente"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Usuário não cadastrado nesta Aplicação"), std::string::npos) << r.err;

    r = admin({"users", "remove", "gerente"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Erro: Este usuário não foi excluído"), std::string::npos) << r.err;
    EXPECT_EQ(admin({"users", "remove", "operador"}).exitCode, 0);
    EXPECT_EQ(admin({"users", "remove", "gerente"}).exitCode, 0);
    r = admin({"users", "list"});
    EXPECT_EQ(r.out.find("gerente"), std::string::npos) << r.out;
}

// A name the database's character set cannot hold is refused with the character named: stored
// with "?" in its place, the user could never be found, changed or removed by the name typed.
TEST_F(CliUsers, NamesOutsideTheDatabaseCharacterSetAreRefused) {
    const fs::path pw = secret("n", "n-senha");
    ASSERT_EQ(admin({"users", "add", "lucas", "--password-file", pw.string()}).exitCode, 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"users", "add", "łukasz", "--password-file", pw.string()},
         "O nome do usuário tem o caractere \"ł\" (U+0142), que o banco de dados não guarda (conjunto WIN1252)."},
        {{"users", "add", "ana", "--password-file", pw.string(), "--nome", "Ana 李"},
         "O nome completo tem o caractere \"李\" (U+674E), que o banco de dados não guarda (conjunto WIN1252)."},
        {{"users", "add", "ze\x1b]0;x\x07", "--password-file", pw.string()},
         "O nome do usuário tem o caractere de controle U+001B, que um nome não pode ter."},
        {{"users", "grant", "admin", "--funcao", "Relatório Ł", "--visivel", "S", "--habilitada", "S"},
         "O texto da função tem o caractere \"Ł\" (U+0141), que o banco de dados não guarda (conjunto WIN1252)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const RunResult r = admin(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(r.err, "zavdts-cli: " + c.message + "\n");
    }
    // Nothing was stored; a name of the character set is, and is removed by the name typed.
    RunResult r = admin({"users", "list"});
    EXPECT_EQ(r.out, "Usuário\tTipo\tGerente\tCriado por\tAtivo\tNome\tCPF\tSenha\n"
                     "admin\tAdministrador\t---\tAAC\tSim\tadmin\t\t\n"
                     "  lucas\tOperador\tadmin\tadmin\tSim\tlucas\t\t\n");
    ASSERT_EQ(admin({"users", "add", "joão", "--password-file", pw.string()}).exitCode, 0);
    r = admin({"users", "remove", "joão"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(CliUsers, ControlledFunctionsGateTheCommands) {
    ASSERT_EQ(admin({"users", "add", "gerente", "--password-file", secret("g", "g-senha").string(), "--tipo", "M"}).exitCode, 0);
    // The administrator takes the maintenance function under control; the others start without it.
    RunResult r = admin({"users", "grant", "admin", "--funcao", "1.3.1 Cadastro de Usuários", "--visivel", "S", "--habilitada", "S"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = as("gerente", "g-senha", {"users", "list"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("1.3.1 Cadastro de Usuários"), std::string::npos) << r.err;

    r = admin({"users", "grant", "gerente", "--funcao", "1.3.1 Cadastro de Usuários", "--visivel", "N", "--habilitada", "S"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Erro: Atualização de direitos"), std::string::npos) << r.err;
    r = admin({"users", "grant", "gerente", "--funcao", "1.3.1 Cadastro de Usuários", "--visivel", "S", "--habilitada", "S"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(as("gerente", "g-senha", {"users", "list"}).exitCode, 0);
    // release is no menu function: a log-on is enough.
    EXPECT_EQ(as("gerente", "g-senha", {"release"}).exitCode, 0);

    r = admin({"users", "grant", "gerente", "--funcao", "x", "--visivel", "talvez", "--habilitada", "S"});
    EXPECT_EQ(r.exitCode, 2);
}

// Passwords kept from the earlier program: refused at log-on with their own message, replaced
// with "users reset" by the administrator, or, when the administrator's own is such a
// password, with the database administrator's credentials.
const std::string kOldFormRefusal =
    "zavdts-cli: Acesso negado: a senha deste usuário foi gravada pelo programa anterior e não pode ser "
    "conferida. Peça ao administrador uma nova senha.\n";

// Stores a password the way the earlier program left it: its own text, not our hash.
void keepOldForm(const std::string& db, const std::string& user, const std::string& stored) {
    zav::db::ConnectParams p;
    p.database = db;
    zav::db::Session s(p);
    s.exec("update TB_CA_AUSR set PASS = :pPASS where USRK = (select IDNT from TB_CA_USR where NAME = :pNAME)",
           {{"pPASS", stored}, {"pNAME", user}});
}

TEST_F(CliUsers, OldFormIsNeverAcceptedAndTheAdministratorGivesANewOne) {
    ASSERT_EQ(admin({"users", "add", "maria", "--password-file", secret("m", "m-senha").string()}).exitCode, 0);
    keepOldForm(db, "maria", "q7#Lm2");
    // Neither the stored text, nor an empty password, nor the password she had opens it.
    for (const std::string typed : {"q7#Lm2", "", "m-senha"}) {
        const RunResult r = as("maria", typed, {"months"});
        EXPECT_EQ(r.exitCode, 3) << typed;
        EXPECT_EQ(r.err, kOldFormRefusal) << typed;
    }
    // The list tells who still waits for a new password.
    RunResult r = admin({"users", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Usuário\tTipo\tGerente\tCriado por\tAtivo\tNome\tCPF\tSenha\n"
                     "admin\tAdministrador\t---\tAAC\tSim\tadmin\t\t\n"
                     "  maria\tOperador\tadmin\tadmin\tSim\tmaria\t\tdo programa anterior\n");
    // Only the administrator gives new passwords with reset.
    r = as("admin", "adm-senha", {"users", "reset", "maria", "--password-file", secret("n", "nova-m").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Senha refeita: maria\n");
    EXPECT_EQ(admin({"users", "list"}).out.find("do programa anterior"), std::string::npos);
    r = as("maria", "nova-m", {"months"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = as("maria", "nova-m", {"users", "reset", "admin", "--password-file", secret("x", "xx").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(as("admin", "adm-senha", {"months"}).exitCode, 0);
}

TEST_F(CliUsers, LockedOutAdministratorIsResetWithTheDatabaseAdministratorsCredentials) {
    keepOldForm(db, "admin", "ZZ9!old");
    const auto anonymous = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runProgram(kCli, args, {{"ZAVDTS_HOME", home.string()}});
    };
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

// An old installation kept the passwords in a column narrower than a password of ours: the
// reset widens it first (saying so), and the new password is stored whole and opens the log-on.
TEST_F(CliUsers, ResetWidensANarrowPasswordColumnFirst) {
    {
        zav::db::ConnectParams p;
        p.database = db;
        zav::db::Session s(p);
        s.execRaw("alter table TB_CA_AUSR drop PASS");
        s.execRaw("alter table TB_CA_AUSR add PASS varchar(30)");
    }
    keepOldForm(db, "admin", "ZZ9!old");
    RunResult r = runProgram(kCli, {"--db", db, "--db-user", "SYSDBA", "--db-password-file",
                                    secret("sysdba", "qualquer").string(), "users", "reset", "admin", "--password-file",
                                    secret("novo", "adm-nova").string()},
                             {{"ZAVDTS_HOME", home.string()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Coluna TB_CA_AUSR.PASS passa de VARCHAR(30) para VARCHAR(128)\nSenha refeita: admin\n");
    EXPECT_EQ(as("admin", "adm-nova", {"months"}).exitCode, 0);
}

} // namespace
