// zavdts-cli as a new user meets it: help for every command without a database, unknown
// options and over-long values named in one line before any statement, the version and
// production rule of the desktop, a database held by another program, "--" and standard input
// for query.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::runProgram;

bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

class CliUsage : public zav::test::CliMonth {};

TEST_F(CliUsage, EveryCommandExplainsItselfWithoutADatabase) {
    const fs::path empty = dir / "vazia";
    fs::create_directories(empty);
    const std::map<std::string, std::string> env{{"ZAVDTS_HOME", empty.string()}};
    for (const char* command : {"init-db", "release", "users", "reports", "report", "print-saved", "import", "remove",
                                "remessas", "months", "query", "reduzida", "lock", "backup"}) {
        SCOPED_TRACE(command);
        for (const char* help : {"--help", "-h"}) {
            const RunResult r = runProgram(ZAV_CLI_PATH, {command, help}, env);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out.rfind(std::string("Uso:\n  ") + command, 0), 0u) << r.out;
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
    }
    const RunResult all = runProgram(ZAV_CLI_PATH, {"--help"}, env);
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_NE(all.out.find("  lock status | lock clear [--forcar]\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("5 banco de dados de outra versão"), std::string::npos) << all.out;
}

// Each refusal is one line naming what is wrong, before any statement: the database named
// here does not even exist, and no message speaks of it.
TEST_F(CliUsage, OptionsAreCheckedBeforeTheDatabaseIsTouched) {
    const std::string missing = (dir / "nao-existe" / "BDDTS.FDB").string();
    const std::string u61(61, 'u');
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--frob", "months"}, "Opção desconhecida: --frob (veja zavdts-cli --help)"},
        {{"months", "--frob"}, "Opção desconhecida: --frob (veja zavdts-cli months --help)"},
        {{"import", "--verbse", "x.DTS"}, "Opção desconhecida: --verbse (veja zavdts-cli import --help)"},
        {{"remove", "--todos"}, "Opção desconhecida: --todos (veja zavdts-cli remove --help)"},
        {{"reduzida", "--gestor", "M355030000", "--cmpt", "201201", "--dir", dir.path().string(), "--substitui"},
         "Opção desconhecida: --substitui (veja zavdts-cli reduzida --help)"},
        {{"--user", u61, "months"}, "Valor longo demais para --user: o nome do usuário tem no máximo 60 caracteres."},
        {{"months", "--user", u61}, "Valor longo demais para --user: o nome do usuário tem no máximo 60 caracteres."},
        {{"report", "LAIH02R", "--cmpt", "201201", "--gestor", "M3550300001", "--out", "x.pdf"},
         "Valor longo demais para --gestor: o código do gestor tem no máximo 10 caracteres."},
        {{"report", "LAIH02R", "--cmpt", "201201", "--mun", "3550301", "--out", "x.pdf"},
         "Valor longo demais para --mun: o código do município tem no máximo 6 caracteres."},
        {{"report", "LAIH02R", "--cmpt", "201201", "--cnes=20774851", "--out", "x.pdf"},
         "Valor longo demais para --cnes: o CNES tem no máximo 7 caracteres."},
        {{"report", "LAIH02R", "--cmpt", "2012011", "--out", "x.pdf"},
         "Competência inválida: 2012011 (use AAAAMM, por exemplo 201202)"},
        {{"users", "add", u61, "--password-file", pwFile.string()},
         "Valor longo demais para usuário: o nome do usuário tem no máximo 60 caracteres."},
        {{"users", "add", "maria", "--password-file", pwFile.string(), "--cpf", "123456789012"},
         "Valor longo demais para --cpf: o CPF tem no máximo 11 caracteres."},
        {{"users", "add", "maria", "--password-file", pwFile.string(), "--nome", std::string(101, 'N')},
         "Valor longo demais para --nome: o nome completo tem no máximo 100 caracteres."},
        {{"users", "add", "maria", "--password-file", pwFile.string(), "--gerente", u61},
         "Valor longo demais para --gerente: o nome do gerente tem no máximo 60 caracteres."},
        {{"lock", "abre"}, "Subcomando desconhecido: abre (use status ou clear)"},
        // What a message repeats of an argument never acts on the terminal: control characters
        // and bytes that are no UTF-8 come out as visible escapes.
        {{"--frob\x1b[2J", "months"}, "Opção desconhecida: --frob\\x1b[2J (veja zavdts-cli --help)"},
        {{"months", "--fr\xc2\x9b" "6nob"}, "Opção desconhecida: --fr\\u009b6nob (veja zavdts-cli months --help)"},
        {{"lock", "abre\a\r\nfechado"}, "Subcomando desconhecido: abre\\x07\\x0d\\x0afechado (use status ou clear)"},
        {{"lock", "ab\xffre"}, "Subcomando desconhecido: ab\\xffre (use status ou clear)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--db", missing};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = runProgram(ZAV_CLI_PATH, args, {{"ZAVDTS_HOME", dir.path().string()}});
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_EQ(r.err, "zavdts-cli: " + c.message + "\n");
    }
}

// The desktop offers only help and exit on a database of another version or one that is not
// for production; the command line refuses the same way, with its own exit code, and leaves
// release and init-db working.
TEST_F(CliUsage, VersionAndProductionRule) {
    const struct {
        const char* set;
        std::string message;
    } cases[] = {
        {"CTR_PERMITE_RELEASE = '0'", "O Banco de Dados não é de produção."},
        {"CTR_VERSAO_BDZAV = '530'", "Versão incompatível com o Banco de Dados. Atualize o Banco de Dados BDDTS.FDB"},
        {"CTR_VERSAO_ZAVD = '460'", "Versão incompatível com o Banco de Dados. Atualize o Programa ZAVDTS.exe (Versão: 4.60)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        {
            zav::db::Session s(params());
            s.exec("update TB_CONTROLE set CTR_PERMITE_RELEASE = '1', CTR_VERSAO_ZAVD = '450', CTR_VERSAO_BDZAV = '540'");
            s.exec(std::string("update TB_CONTROLE set ") + c.set);
        }
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"months"}, {"remessas"}, {"query", "select count(*) from tb_uf"}, {"users", "list"},
                 {"report", "LAIH02R", "--cmpt", "201201", "--out", (dir / "x.txt").string()}}) {
            const RunResult r = cli(args);
            EXPECT_EQ(r.exitCode, 5) << args[0] << " " << r.err;
            EXPECT_EQ(r.err, "zavdts-cli: " + c.message + " (só release e init-db funcionam neste banco de dados)\n");
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        const RunResult release = cli({"release"});
        EXPECT_EQ(release.exitCode, 0) << release.err;
    }
}

TEST_F(CliUsage, ADatabaseHeldByAnotherProgramIsBusyNotCorrupt) {
    // isql-fb with the system's own settings opens the file for its process alone.
    const std::string db_ = db;
    auto holder = std::async(std::launch::async, [db_] {
        return runProgram("/bin/sh", {"-c", "sleep 6 | /usr/bin/isql-fb -q -user SYSDBA '" + db_ + "'"},
                          {{"FIREBIRD", "/usr/lib/x86_64-linux-gnu/firebird/3.0"}});
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const RunResult r = cli({"months"});
    holder.get();
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.err,
              "zavdts-cli: O banco de dados está aberto por outro programa (ou por um servidor) que não permite acesso "
              "simultâneo; tente de novo quando ele terminar.\n");
    EXPECT_EQ(cli({"months"}).exitCode, 0);
}

TEST_F(CliUsage, QueryTakesDoubleDashAndStandardInput) {
    const std::map<std::string, std::string> env{
        {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pwFile.string()}, {"ZAVDTS_HOME", dir.path().string()}};
    // A statement that begins with a "--" comment, after "--".
    RunResult r = cli({"query", "--sep", ",", "--", "-- quantos estados\nselect count(*), 1 as UM from tb_uf"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "COUNT,UM\n27,1\n");
    // Without "--" a text with blanks is no option either.
    r = cli({"query", "--sem-cabecalho", "-- quantos estados\nselect count(*) from tb_uf"});
    EXPECT_EQ(r.out, "27\n") << r.err;
    // From standard input, with "-" or without a statement.
    for (const std::vector<std::string>& tail : std::vector<std::vector<std::string>>{{"-"}, {}}) {
        std::vector<std::string> args = {"--db", db, "query", "--sem-cabecalho"};
        args.insert(args.end(), tail.begin(), tail.end());
        r = runProgram(ZAV_CLI_PATH, args, env, "/* relatório */\nselect count(*)\nfrom tb_uf\n");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "27\n");
    }
    // remessas --find with no match says so.
    r = cli({"remessas", "--find", "XYZ"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zavdts-cli: Nenhum arquivo DTS carregado tem o nome começando por \"XYZ\".\n");
}

} // namespace
