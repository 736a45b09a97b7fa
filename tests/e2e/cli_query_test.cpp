// zavdts-cli query: rows on standard output or in a file, refusals as "Verifique o comando." or,
// for a statement over the limits, the limit.
#include "access/users.hpp"
#include "db/session.hpp"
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
    EXPECT_EQ(r.out, "11|RO|Rondônia\n35|SP|São Paulo\n");

    for (const char* bad : {"select * from tb_controle", "update\ttb_uf set uf_nome = 'x'", "select * from nada",
                            "select q'{'}' x, gen_id(GETUSRIDNT, -5) from tb_uf",
                            "execute\tblock returns (u varchar(200)) as begin for execute\tstatement "
                            "'select pass from tb_c' || 'a_ausr' into :u do suspend; end"}) {
        r = cli({"query", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_EQ(r.err, "Verifique o comando.\n") << bad;
    }
    r = cli({"query", "select uf_nome from tb_uf where uf_cod = 11"});
    EXPECT_EQ(r.out, "Rondônia\n");  // nothing changed

    // A "--" comment ends at the end of its line.
    r = cli({"query", "-"}, "select count(*) from tb_uf -- x\nwhere 1=0\n");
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
    const std::string text = zav::util::readFile(out);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);

    const auto wrong = dir / "wrong";
    std::ofstream(wrong) << "errada\n";
    r = runProgram(ZAV_CLI_PATH, {"--db", db, "--user", "admin", "--password-file", wrong.string(), "query",
                                  "select 1 from tb_uf"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
