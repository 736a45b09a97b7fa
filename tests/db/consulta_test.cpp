// The query tool: the word check, read-only execution whatever the text, the table list and the
// export, on a real database.
#include "consulta/consulta_bd.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "support/consulta_attempts.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace zav;
using namespace zav::consulta;

class Consulta : public test::FullDatabaseTest {
protected:
    void SetUp() override { test::prepareConsultaAttempts(s, kUsuarioConsultaPadrao); }
    // The tool's own attachment, as init-db leaves it on this computer.
    db::ConnectParams paramsConsulta() const { return conexaoConsulta(params(), UsuarioConsulta{}); }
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
        {"update\ttb_pr set pr_num = '1'", false},     // any white space stands for the blank
        {"execute\vblock as begin end", false},
        {"select 1 from tb_pr where 1 = 1 or\fset x", false},
        {"insert/**/into tb_pr values (1)", false},    // so does a comment
        {"update--x\ntb_pr set pr_num = '1'", false},
        {"select q'{update }' from tb_pr", false},      // the words count inside quoted text too
        {"select pr_num, q'{x}' from tb_pr", true},
    };
    for (const auto& c : cases) EXPECT_EQ(comandoPermitido(c.sql), c.allowed) << c.sql;
    EXPECT_EQ(palavrasProibidas().size(), 42u);
    for (const char* t : {"TB_CONTROLE", "tb_ca_usr", "TB_MOD_INC", "TMP_CARGA", "TB_CS", "TB_CSX", "TB_LOGX"})
        EXPECT_FALSE(tabelaConsultavel(t)) << t;
    for (const char* t : {"TB_PR", "TB_AIH", "TB_CAX", "TB_C_D", "TB_AUTORIZADOR"}) EXPECT_TRUE(tabelaConsultavel(t)) << t;
    EXPECT_EQ(normaliza("a\r\nb\nc\rd"), "a b c d");
}

TEST(ConsultaWords, WordsOutsideQuotesAndComments) {
    using V = std::vector<std::string>;
    const struct {
        const char* sql;
        V words;
    } cases[] = {
        {"select a from t", V{"SELECT", "A", "FROM", "T"}},
        {"select 'gen_id(''x'')' from t", V{"SELECT", "FROM", "T"}},
        // q'…' with each pair of delimiters, or any other character at both ends: the quote
        // inside ends nothing, and what follows the literal is code again.
        {"select q'{'}' x, gen_id(g, 1) from t", V{"SELECT", "X", "GEN_ID", "G", "FROM", "T"}},
        {"select Q'('')' x, next value for g from t", V{"SELECT", "X", "NEXT", "VALUE", "FOR", "G", "FROM", "T"}},
        {"select q'['']' a, q'<'>' b, q'!'!' c from t", V{"SELECT", "A", "B", "C", "FROM", "T"}},
        {"select aq'x' from t", V{"SELECT", "AQ", "FROM", "T"}},  // an identifier ending in q is no literal
        {"select /* gen_id */ a -- b\n from t", V{"SELECT", "A", "FROM", "T"}},
        {"select \"x y\" from t", V{"SELECT", "FROM", "T"}},
        {"select rdb$x from t", V{"SELECT", "RDB$X", "FROM", "T"}},
    };
    for (const auto& c : cases) EXPECT_EQ(palavrasDoComando(c.sql), c.words) << c.sql;
}

TEST_F(Consulta, ToolRefusesEveryWriteAndEveryEscape) {
    // Each statement of the table is refused, shows no protected value and leaves every
    // table, sequence, privilege and piece of metadata as it was.
    test::checkToolRefusesEverything(s, paramsConsulta());
}

TEST_F(Consulta, PrivilegesAloneConfineTheQueryUser) {
    // Without the tool's checks, on a read-write transaction of the query user's embedded
    // attachment: the engine refuses every write, sequence, procedure and protected table.
    test::checkPrivilegesConfine(s, paramsConsulta());
}

TEST_F(Consulta, EngineStatementTypeTellsAPlainSelection) {
    // What the engine reports after prepare, on the administrator's attachment. A selectable
    // block (one that suspends) and WITH LOCK are typed as plain selections, and so is a
    // selectable procedure read in FROM: the type alone is not enough, which is why the tool
    // also wants its statement to begin with SELECT or WITH and its user holds no EXECUTE or
    // UPDATE right.
    const struct {
        const char* sql;
        bool plain;
    } cases[] = {
        {"select * from TB_PR", true},
        {"with x as (select 1 a from TB_UF) select * from x", true},
        {"select * from P_GRAVA", true},
        {"select * from TB_PR for update", false},
        {"select * from TB_PR with lock", true},
        {"execute block returns (n integer) as begin n = 1; suspend; end", true},
        {"execute block as begin end", false},
        {"execute procedure P_GRAVA", false},
        {"update TB_PR set PR_NUM = PR_NUM", false},
        {"insert into TB_PR (PR_CMPT, PR_NUM) values ('209901', '2')", false},
        {"delete from TB_PR", false},
        {"merge into TB_PR t using TB_PR s on t.PR_CMPT = s.PR_CMPT when matched then delete", false},
        {"create table ZZ (A integer)", false},
        {"set generator G_CONSULTA to 1", false},
    };
    for (const auto& c : cases) {
        db::Statement st(s.transaction(), c.sql, db::ParamStyle::None);
        EXPECT_EQ(st.isPlainSelect(), c.plain) << c.sql;
    }
    s.transaction().rollback();
}

TEST_F(Consulta, QueryUserReadsExactlyTheTablesTheToolLists) {
    std::set<std::string> listed;
    {
        ConsultaBD tool(paramsConsulta());
        auto rs = tool.listaTabelas();
        while (rs.next()) listed.insert(util::rtrim(rs.text("TABELA")));
    }
    db::Connection c = db::Connection::attach(paramsConsulta());
    int readable = 0, refused = 0;
    for (const auto& t : db::listUserTables(s.transaction())) {
        bool reads = true;
        try {
            db::Transaction tr(c);
            db::Statement st(tr, "select count(*) from " + t, db::ParamStyle::None);
            auto rs = st.open();
            rs.next();
        } catch (const db::Error& e) {
            reads = false;
            EXPECT_EQ(e.sqlState(), "28000") << t << ": " << e.what();
        }
        EXPECT_EQ(reads, listed.count(t) == 1) << t;
        EXPECT_EQ(reads, tabelaConsultavel(t)) << t;
        ++(reads ? readable : refused);
    }
    s.commit();
    EXPECT_EQ(readable, 55);
    EXPECT_EQ(refused, 20);  // TB_CA_*, TB_CONTROLE, TB_RSTR, TB_LOG, TB_MOD, TMP_CARGA, ...
    // SELECT on tables is all the user holds: no sequence, procedure or other right.
    auto rs = s.query("select distinct trim(rdb$privilege) || rdb$object_type from rdb$user_privileges "
                      "where rdb$user = 'ZAVCONSULTA'");
    std::set<std::string> kinds;
    while (rs.next()) kinds.insert(rs.text(0));
    EXPECT_EQ(kinds, std::set<std::string>{"S0"});
}

TEST_F(Consulta, InstallingAgainRevokesWhatTheUserShouldNotHold) {
    auto grants = [&] {
        auto rs = s.query("select trim(rdb$relation_name) || ' ' || rdb$privilege from rdb$user_privileges "
                          "where rdb$user = 'ZAVCONSULTA' order by 1");
        std::vector<std::string> v;
        while (rs.next()) v.push_back(rs.text(0));
        rs.close();
        s.commit();
        return v;
    };
    const auto installed = grants();
    s.execRaw("grant update on TB_UF to ZAVCONSULTA");
    s.execRaw("grant select on TB_CA_AUSR to ZAVCONSULTA");
    s.execRaw("grant usage on sequence GETUSRIDNT to ZAVCONSULTA");
    s.execRaw("grant execute on procedure P_GRAVA to ZAVCONSULTA");
    EXPECT_EQ(grants().size(), installed.size() + 4);
    instalaUsuarioConsulta(s, UsuarioConsulta{});
    EXPECT_EQ(grants(), installed);
    test::checkPrivilegesConfine(s, paramsConsulta());
}

TEST(ConsultaUser, NamesAndADatabaseWithoutTheUser) {
    test::ScratchDir dir;
    db::ConnectParams base;
    base.database = test::copyBaseDatabase(dir.path());  // never installed
    ConsultaBD tool(conexaoConsulta(base, UsuarioConsulta{}));
    try {
        tool.executar("select * from tb_uf");
        FAIL() << "ran without the query user";
    } catch (const ComandoRecusado&) {
        FAIL() << "a missing query user must not read as a bad statement";
    } catch (const zav::Error& e) {
        EXPECT_NE(std::string(e.what()).find("ZAVCONSULTA"), std::string::npos) << e.what();
    }
    for (const char* bad : {"", "1X", "ZAV CONSULTA", "zav;drop", "SYSDBA", "public", "A23456789012345678901234567890123"}) {
        UsuarioConsulta u;
        u.nome = bad;
        EXPECT_THROW(conexaoConsulta(base, u), zav::Error) << bad;
    }
    UsuarioConsulta u{"zavleitor", "senha"};
    const auto p = conexaoConsulta(base, u);
    EXPECT_EQ(p.user, "ZAVLEITOR");
    EXPECT_EQ(p.password, "");  // embedded: no authentication, the name alone counts
    base.database = "127.0.0.1/3050:/srv/bddts.fdb";
    EXPECT_EQ(conexaoConsulta(base, u).password, "senha");
}

TEST_F(Consulta, SelectionsRunAndExport) {
    s.exec("insert into TB_C_D values ('9999', 'A1', '200801', '999999', 'PRIMEIRO')");
    s.exec("insert into TB_C_D values ('9999', 'A2', '200801', '999999', 'SEGUNDO')");
    ConsultaBD tool(paramsConsulta());
    auto rs = tool.executar("select c_d_cod_item, c_d_descricao, 12.5 from tb_c_d\nwhere c_d_cod_tab = '9999' order by 1");
    const auto out = dir / "x.txt";
    EXPECT_EQ(exportar(rs, out, "|"), 2);
    EXPECT_EQ(util::readFile(out), "A1|PRIMEIRO|12,5\r\nA2|SEGUNDO|12,5\r\n");
    EXPECT_THROW(exportar(rs, out, "123456"), zav::Error);
}

TEST_F(Consulta, TableListLeavesOutProtectedTables) {
    ConsultaBD tool(paramsConsulta());
    auto rs = tool.listaTabelas();
    std::set<std::string> tables;
    while (rs.next()) tables.insert(util::rtrim(rs.text("TABELA")));
    EXPECT_TRUE(tables.count("TB_PR"));
    EXPECT_TRUE(tables.count("TB_AIH"));
    for (const char* hidden : {"TB_CONTROLE", "TB_CA_USR", "TB_CA_APP", "TB_MOD", "TB_MOD_INC", "TB_RSTR", "TB_LOG"})
        EXPECT_FALSE(tables.count(hidden)) << hidden;
}

TEST_F(Consulta, LargeResultStreamsToAFile) {
    // Every municipality with every state: 150,390 rows, fetched and written one at a time.
    ConsultaBD tool(paramsConsulta());
    auto rs = tool.executar("select a.mun_cod, b.uf_cod from tb_mun a, tb_uf b");
    const auto out = dir / "big.txt";
    EXPECT_EQ(exportar(rs, out, ";"), 5570 * 27);
    EXPECT_EQ(std::filesystem::file_size(out), 5570u * 27u * 11u);  // "MMMMMM;UU\r\n"
}

// Comments end where the engine ends them: a "--" comment at the end of its line, whatever
// quoted text or q'…' literal holds comment marks. Each statement gives the tool the count the
// engine gives for the same text read with its line breaks (as isql reads it).
TEST_F(Consulta, CommentsAndQuotesReadAsTheEngineReadsThem) {
    const struct {
        const char* sql;
        int count;  // over TB_UF's 27 rows
    } cases[] = {
        {"select count(*) from tb_uf -- x\nwhere 1=0", 0},
        {"select count(*) from tb_uf -- x\r\nwhere 1=0", 0},
        {"select count(*) from tb_uf -- x", 27},
        {"select count(*) from tb_uf -- where 1=0", 27},
        {"select count(*) -- total\nfrom tb_uf -- the states\nwhere uf_sigla = 'SP' -- one\n", 1},
        {"select count(*) from tb_uf -- /* not a block\nwhere 1=0 -- */", 0},
        {"select count(*) from tb_uf /* -- x\n */ where 1=0", 0},
        {"select count(*) from tb_uf /* x\nwhere 1=0 */", 27},
        {"select count(*) from tb_uf where uf_sigla <> '--' and 1=0", 0},
        {"select count(*) from tb_uf where uf_sigla <> '/*' and 1=0 -- */", 0},
        {"select count(*) from tb_uf where uf_sigla = '--'\nor uf_sigla = 'RJ'", 1},
        {"select count(*) from tb_uf where uf_nome <> 'a\n-- b' and 1=0", 0},
        {"select count(*) from tb_uf where uf_nome <> 'it''s -- x' and 1=0", 0},
        {"select count(*) from tb_uf where uf_nome <> q'{it's -- x}' and 1=0", 0},
        {"select count(*) from tb_uf where uf_sigla in (q'[SP]', q'!RJ!') -- q'[\nand 1=1", 2},
        {"select count(*) from tb_uf where uf_nome = q'(a /* b)' -- )'\nor 1=1", 27},
    };
    ConsultaBD tool(paramsConsulta());
    for (const auto& c : cases) {
        int engine = -1;
        {
            db::Statement st(s.transaction(), c.sql, db::ParamStyle::None);
            auto rs = st.open();
            ASSERT_TRUE(rs.next()) << c.sql;
            engine = static_cast<int>(rs.integer(0));
        }
        EXPECT_EQ(engine, c.count) << c.sql;
        auto rs = tool.executar(c.sql);
        ASSERT_TRUE(rs.next()) << c.sql;
        EXPECT_EQ(rs.integer(0), c.count) << c.sql;
    }
    s.transaction().rollback();
}

// No statement ends the program: a small table of malformed ones, then statements that grow
// along every way of making an expression long or deep. Each is answered right or refused
// with its reason; ordinary sizes are answered.
TEST_F(Consulta, LongDeepAndMalformedStatementsAreAnsweredOrRefused) {
    ConsultaBD tool(paramsConsulta());
    const std::string malformed[] = {
        "", "   ", "-- only a comment", "/* open", "select 'open from tb_uf", "select \"open from tb_uf",
        "select q'{open from tb_uf", "select (((1 from tb_uf", "select 1 from tb_uf)))", "select 1 from tb_uf where",
        "select count(*) from tb_uf; select 1 from tb_uf", std::string("select 1\0 from tb_uf", 20), "\x01\x02\xff",
        std::string(100000, '('),
    };
    for (const auto& sql : malformed) EXPECT_THROW(tool.executar(sql), ComandoRecusado) << sql.substr(0, 60);

    auto repeat = [](const std::string& piece, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += piece;
        return r;
    };
    const std::string head = "select count(*) from tb_uf where ";
    const struct {
        const char* kind;
        std::function<std::string(int)> sql;  // a statement whose answer is 27
    } kinds[] = {
        {"or", [&](int n) { return head + repeat("uf_cod = -1 or ", n) + "1 = 1"; }},
        {"and", [&](int n) { return head + repeat("uf_cod <> -1 and ", n) + "1 = 1"; }},
        {"concat", [&](int n) { return head + "uf_sigla <> 'x'" + repeat(" || 'x'", n); }},
        {"plus", [&](int n) { return head + "uf_cod" + repeat(" + 0", n) + " > 0"; }},
        {"not", [&](int n) { return head + repeat("not not ", n) + "1 = 1"; }},
        {"parentheses", [&](int n) { return head + std::string(n, '(') + "1 = 1" + std::string(n, ')'); }},
        {"case", [&](int n) { return head + repeat("case when 1 = 1 then ", n) + "1" + repeat(" end", n) + " = 1"; }},
        {"coalesce", [&](int n) { return head + "uf_cod = " + repeat("coalesce(", n) + "uf_cod" + repeat(", 0)", n); }},
        {"subquery", [&](int n) {
             return head + "uf_cod in " + repeat("(select uf_cod from tb_uf where uf_cod in ", n) + "(select uf_cod from tb_uf)" + std::string(n, ')');
         }},
    };
    for (const auto& k : kinds) {
        for (int n : {1, 10, 100, 500, 1000, 3000, 10000, 60000}) {
            const std::string sql = k.sql(n);
            try {
                auto rs = tool.executar(sql);
                ASSERT_TRUE(rs.next()) << k.kind << " " << n;
                EXPECT_EQ(rs.integer(0), 27) << k.kind << " " << n;
                EXPECT_LE(sql.size(), kTamanhoMaximo) << k.kind << " " << n;
            } catch (const ComandoRecusado& e) {
                const std::string why = e.what();
                if (sql.size() > kTamanhoMaximo)
                    EXPECT_EQ(why, mensagemTamanho(sql.size())) << k.kind << " " << n;
                else
                    EXPECT_TRUE(why == mensagemEncadeamento() || why == kVerifique) << k.kind << " " << n << ": " << why;
                EXPECT_GT(n, 100) << k.kind << " " << n << " refused: " << why << " " << e.detail();
            }
        }
    }
    // The long chain of conditions that ended the program (about 200 KB) is refused for its size.
    const std::string chain =
        "select count(*) from tb_haih where " + repeat("ah_num_aih = '3512100000001' or ", 6500) + "1 = 0";
    try {
        tool.executar(chain);
        FAIL() << "ran a statement of " << chain.size() << " bytes";
    } catch (const ComandoRecusado& e) {
        EXPECT_EQ(std::string(e.what()), mensagemTamanho(chain.size()));
    }
    EXPECT_EQ(mensagemTamanho(200000), "O comando tem 200000 bytes, acima do limite de 65536 bytes (64 KB): divida a consulta.");
    // The tool answers again afterwards.
    auto rs = tool.executar("select count(*) from tb_uf");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 27);
}

TEST_F(Consulta, SavedStatementsRoundTrip) {
    const auto f = dir / "c.sql";
    salvarConsulta(f, "select *\nfrom tb_pr\n");
    EXPECT_EQ(carregarConsulta(f), "select *\nfrom tb_pr\n");
    EXPECT_EQ(consultasPredefinidas().size(), 14u);
    EXPECT_EQ(consultasPredefinidas()[7].item, "SH - Tabela de Descrições");
}

} // namespace
