// The query tool: the word check, read-only execution whatever the text, the table list and the
// export, on a real database.
#include "consulta/consulta_bd.hpp"
#include "db/session.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace zav;
using namespace zav::consulta;

class Consulta : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_NUM, PR_CONCLUIDO) values ('201201', '0001', 'S')");
        s.execRaw("create generator G_CONSULTA");
        s.execRaw("create procedure P_GRAVA returns (N INTEGER) as begin "
                  "insert into TB_PR (PR_CMPT, PR_NUM) values ('209901', '9999'); N = 1; suspend; end");
    }
    // What the tool must never change.
    std::string estado() {
        auto rs = s.query("select count(*), max(PR_NUM) from TB_PR");
        rs.next();
        std::string v = rs.text(0) + "/" + rs.text(1);
        rs.close();
        auto g = s.query("select gen_id(G_CONSULTA, 0), gen_id(GETUSRIDNT, 0) from rdb$database");
        g.next();
        v += "/" + g.text(0) + "/" + g.text(1);
        g.close();
        s.commit();
        return v;
    }
};

TEST(ConsultaWords, CheckAsTheToolDoes) {
    const struct {
        const char* sql;
        bool allowed;
    } cases[] = {
        {"select * from tb_pr", true},
        {"select * from tb_controle", false},
        {"select * from rdb$relations", false},
        {"UpDaTe tb_pr set pr_num = '1'", false},
        {"select\r\nupdate\nfrom x", false},           // line breaks become blanks
        {"select colclose from tb_pr", false},          // a column name containing "close"
        {"select * from TB_CA_USR", false},
        {"select * from tb_mod_inc", false},
        {"select * from tb_municipio_dummy", true},
        {"select 'updater' from tb_pr", true},          // "UPDATE" without a blank after it
    };
    for (const auto& c : cases) EXPECT_EQ(comandoPermitido(c.sql), c.allowed) << c.sql;
    EXPECT_EQ(palavrasProibidas().size(), 42u);
    EXPECT_EQ(normaliza("a\r\nb\nc\rd"), "a b c d");
}

TEST_F(Consulta, NothingCanChangeTheDatabase) {
    const std::string before = estado();
    ConsultaBD tool(s.connection());
    const char* attempts[] = {
        "update tb_pr set pr_num = '7'",
        "update\ttb_pr set pr_num = '7'",
        "UPDATE/**/tb_pr set pr_num = '7'",
        "insert/**/into tb_pr (pr_cmpt) values ('209912')",
        "delete\tfrom tb_pr",
        "execute\tblock as begin update tb_pr set pr_num = '7'; end",
        "EXECUTE\tPROCEDURE P_GRAVA",
        "select * from P_GRAVA",
        "select N from P_GRAVA -- a comment\n",
        "select gen_id(G_CONSULTA, 100) from tb_pr",
        "select next value for G_CONSULTA from tb_pr",
        "select Next /* x */ Value\nFor G_CONSULTA from tb_pr",
        "select * from GETUSRIDNT g",
        "select (select idnt from getusridnt) from tb_uf",
        "merge into tb_pr t using tb_pr s on t.pr_cmpt = s.pr_cmpt when matched then update set pr_num = '7'",
        "drop\ttable tb_pr",
        "recreate\ttable tb_pr (x integer)",
        "alter\tsequence G_CONSULTA restart with 500",
        "select * from no_such_table",
    };
    for (const char* sql : attempts) {
        try {
            auto rs = tool.executar(sql);
            while (rs.next()) {
            }
        } catch (const ComandoRecusado& e) {
            EXPECT_STREQ(e.what(), "Verifique o comando.");
        } catch (const zav::Error& e) {
            // Raised while fetching (the engine refuses the write inside the read-only transaction).
            EXPECT_NE(std::string(e.what()).size(), 0u);
        }
        tool.fechar();
        EXPECT_EQ(estado(), before) << sql;
    }
}

TEST_F(Consulta, SelectionsRunAndExport) {
    s.exec("insert into TB_C_D values ('9999', 'A1', '200801', '999999', 'PRIMEIRO')");
    s.exec("insert into TB_C_D values ('9999', 'A2', '200801', '999999', 'SEGUNDO')");
    ConsultaBD tool(s.connection());
    auto rs = tool.executar("select c_d_cod_item, c_d_descricao, 12.5 from tb_c_d\nwhere c_d_cod_tab = '9999' order by 1");
    const auto out = dir / "x.txt";
    EXPECT_EQ(exportar(rs, out, "|"), 2);
    EXPECT_EQ(util::readFile(out), "A1|PRIMEIRO|12,5\r\nA2|SEGUNDO|12,5\r\n");
    EXPECT_THROW(exportar(rs, out, "123456"), zav::Error);
}

TEST_F(Consulta, TableListLeavesOutProtectedTables) {
    ConsultaBD tool(s.connection());
    auto rs = tool.listaTabelas();
    std::set<std::string> tables;
    while (rs.next()) {
        std::string t = rs.text("TABELA");
        while (!t.empty() && t.back() == ' ') t.pop_back();
        tables.insert(t);
    }
    EXPECT_TRUE(tables.count("TB_PR"));
    EXPECT_TRUE(tables.count("TB_AIH"));
    for (const char* hidden : {"TB_CONTROLE", "TB_CA_USR", "TB_CA_APP", "TB_MOD", "TB_MOD_INC", "TB_RSTR", "TB_LOG"})
        EXPECT_FALSE(tables.count(hidden)) << hidden;
}

TEST_F(Consulta, LargeResultStreamsToAFile) {
    // Every municipality with every state: 150,390 rows, fetched and written one at a time.
    ConsultaBD tool(s.connection());
    auto rs = tool.executar("select a.mun_cod, b.uf_cod from tb_mun a, tb_uf b");
    const auto out = dir / "big.txt";
    EXPECT_EQ(exportar(rs, out, ";"), 5570 * 27);
    EXPECT_EQ(std::filesystem::file_size(out), 5570u * 27u * 11u);  // "MMMMMM;UU\r\n"
}

TEST_F(Consulta, SavedStatementsRoundTrip) {
    const auto f = dir / "c.sql";
    salvarConsulta(f, "select *\nfrom tb_pr\n");
    EXPECT_EQ(carregarConsulta(f), "select *\nfrom tb_pr\n");
    EXPECT_EQ(consultasPredefinidas().size(), 14u);
    EXPECT_EQ(consultasPredefinidas()[7].item, "SH - Tabela de Descrições");
}

} // namespace
