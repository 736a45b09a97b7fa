// zavdts-cli query: a header row and the rows on standard output, rows alone in a file,
// refusals as "Verifique o comando." with the reason (or, for a statement over the limits, the
// limit), and the tables and columns the query user may read.
#include "access/users.hpp"
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using zav::test::runProgram;

TEST(CliQuery, RowsRefusalsAndExport) {
    zav::test::ScratchDir dir;
    const auto pw = dir / "pw";
    std::ofstream(pw) << "segredo\n";
    const std::string db = zav::test::copyFullDatabaseWithAdmin(dir.path(), "segredo");
    auto cli = [&](std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--db", db, "--user", "admin", "--password-file", pw.string()});
        return runProgram(ZAV_CLI_PATH, args, {}, input);
    };
    auto r = cli({"query", "select uf_cod, uf_sigla, uf_nome\nfrom tb_uf where uf_cod in (11, 35) order by 1", "--sep", "|"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "UF_COD|UF_SIGLA|UF_NOME\n11|RO|Rondônia\n35|SP|São Paulo\n");
    r = cli({"query", "--sem-cabecalho", "select uf_sigla as sigla, count(*) N from tb_uf where uf_cod = 35 group by 1"});
    EXPECT_EQ(r.out, "SP;1\n") << r.err;
    r = cli({"query", "select uf_sigla as sigla, count(*) N from tb_uf where uf_cod = 35 group by 1"});
    EXPECT_EQ(r.out, "SIGLA;N\nSP;1\n") << r.err;

    // Every refusal says why, in one line after the tool's own words.
    const struct {
        const char* sql;
        const char* reason;
    } refused[] = {
        {"select * from tb_controle", "tabela não permitida: TB_CONTROLE"},
        {"select u.pass from TB_CA_AUSR u", "tabela não permitida: TB_CA_AUSR"},
        {"select * from rdb$relations", "tabela não permitida: RDB$RELATIONS"},
        {"update\ttb_uf set uf_nome = 'x'", "só SELECT ou WITH"},
        {"selec uf_nome from tb_uf", "só SELECT ou WITH"},
        {"select uf_nome from tb_uf for update", "só SELECT ou WITH"},
        {"select 'delete from tb_uf' from tb_uf", "palavra não permitida: DELETE"},
        {"select * from nada", "tabela não encontrada: NADA"},
        {"select nada from tb_uf", "coluna não encontrada: NADA"},
        {"select q'{'}' x, gen_id(GETUSRIDNT, -5) from tb_uf", "gerador não permitido: GEN_ID"},
        {"execute\tblock returns (u varchar(200)) as begin for execute\tstatement "
         "'select pass from tb_c' || 'a_ausr' into :u do suspend; end",
         "só SELECT ou WITH"},
    };
    for (const auto& c : refused) {
        r = cli({"query", c.sql});
        EXPECT_EQ(r.exitCode, 2) << c.sql;
        EXPECT_EQ(r.err, std::string("Verifique o comando. (") + c.reason + ")\n") << c.sql;
        EXPECT_EQ(r.out, "") << c.sql;
    }
    r = cli({"query", "--sem-cabecalho", "select uf_nome from tb_uf where uf_cod = 11"});
    EXPECT_EQ(r.out, "Rondônia\n");  // nothing changed

    // A statement past its time limit is stopped by the engine and says so; a limit that is not
    // a number of seconds is refused before anything runs.
    r = cli({"query", "--limite", "1", "select count(*) from tb_mun a, tb_mun b, tb_mun c"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "consulta interrompida após 1 s\n");
    r = cli({"query", "--limite", "um", "select 1 from tb_uf"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "zavdts-cli: --limite precisa de um número de segundos (0: sem limite): um\n");

    // A "--" comment ends at the end of its line.
    r = cli({"query", "--sem-cabecalho", "-"}, "select count(*) from tb_uf -- x\nwhere 1=0\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0\n");
    // A chain of conditions of about 200 KB is refused with the limit, not a crash.
    std::string chain = "select count(*) from tb_uf where ";
    for (int i = 0; i < 12000; ++i) chain += "uf_cod = " + std::to_string(i) + " or ";
    chain += "1 = 0\n";
    r = cli({"query", "-"}, chain);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "O comando tem " + std::to_string(chain.size()) +
                         " bytes, acima do limite de 65536 bytes (64 KB): divida a consulta.\n");

    const auto out = dir / "ufs.txt";
    r = cli({"query", "select uf_cod, uf_sigla from tb_uf", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The file is the query window's export: the rows alone.
    const std::string text = zav::util::readFile(out);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);
    EXPECT_EQ(text.find("UF_COD"), std::string::npos);

    const auto wrong = dir / "wrong";
    std::ofstream(wrong) << "errada\n";
    r = runProgram(ZAV_CLI_PATH, {"--db", db, "--user", "admin", "--password-file", wrong.string(), "query",
                                  "select 1 from tb_uf"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "");
}

// What the query user may read: the tables it holds SELECT on, and their columns in order; a
// protected table is refused by name, as a statement on it would be.
class CliQueryListing : public zav::test::CliDatabase {};

TEST_F(CliQueryListing, TablesAndColumnsTheQueryUserMayRead) {
    auto r = cli({"query", "--tabelas"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> tables;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        tables.push_back(r.out.substr(at, end - at));
    EXPECT_TRUE(std::is_sorted(tables.begin(), tables.end()));
    for (const char* shown : {"TB_UF", "TB_AIH", "TB_HAIH", "TB_MUN"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), shown), tables.end()) << shown << "\n" << r.out;
    for (const char* hidden : {"TB_CONTROLE", "TB_CA_AUSR", "TB_AUTUSR", "TMP_CARGA"})
        EXPECT_EQ(std::find(tables.begin(), tables.end(), hidden), tables.end()) << hidden;
    // Each table listed is one a statement may read.
    for (const auto& t : {tables.front(), tables.back()}) {
        r = cli({"query", "select count(*) from " + t});
        EXPECT_EQ(r.exitCode, 0) << t << r.err;
    }

    r = cli({"query", "--colunas", "tb_uf", "--sep", "|"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "COLUNA|TIPO|TAMANHO\nUF_COD|SHORT|2\nUF_SIGLA|TEXT|2\nUF_NOME|VARYING|20\n");
    for (const char* refused : {"TB_CONTROLE", "NADA"}) {
        r = cli({"query", "--colunas", refused});
        EXPECT_EQ(r.exitCode, 2) << refused;
        EXPECT_EQ(r.err, std::string("Verifique o comando. (tabela não permitida: ") + refused + ")\n");
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
