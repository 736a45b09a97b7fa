// The advanced filter against a real database: the reason lists, the situation check, and
// predicates with hostile typed text run by the engine.
#include "db/session.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zav;
using namespace zav::reports;

class AdvancedFilterDb : public test::FullDatabaseTest {
  protected:
    AdvancedFilter state;
    TDMFiltroAv filtro{s, state};


    void SetUp() override {
        s.exec("delete from TB_PR");
        s.exec("delete from TB_C_D where C_D_COD_TAB in ('0023', '0027')");
        s.exec("insert into TB_PR (PR_CMPT, PR_NUM, PR_SITUACAO, PR_CONCLUIDO) values ('201202', '0002', "
               "'1', 'N')");
        struct Cd {
            const char *tab, *item, *ini, *fim, *descr;
        };
        for (const Cd& c : {Cd{"0023", "00000011", "200801", "999999", "ALTA CURADO"},
                            Cd{"0023", "00000012", "200801", "999999", "ALTA MELHORADO"},
                            Cd{"0023", "00000019", "200801", "201112", "ALTA ANTIGA"},
                            Cd{"0027", "010001", "200801", "999999", "AIH BLOQUEADA"},
                            Cd{"0027", "010002", "200801", "999999", "AIH DUPLICADA"}})
            s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, "
                   "C_D_DESCRICAO) values "
                   "(:t, :i, :a, :b, :d)",
                   {{"t", std::string(c.tab)},
                    {"i", std::string(c.item)},
                    {"a", std::string(c.ini)},
                    {"b", std::string(c.fim)},
                    {"d", std::string(c.descr)}});
        const char* names[] = {"O'Brien -- /* x", "MARIA", "O'BRIEN"};
        int seq = 0;
        for (const char* n : names) {
            ++seq;
            for (const char* table : {"TB_AIH", "TB_HAIH"})
                s.exec(
                    std::string("insert into ") + table +
                        " (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_PACIENTE_NOME, AH_SITUACAO) values "
                        "('E35', :s, '201202', :n, :p, '0')",
                    {{"s", std::int64_t{seq}},
                     {"n", "351200000000" + std::to_string(seq)},
                     {"p", std::string(n)}});
        }
    }

    std::int64_t count(const std::string& sql) {
        auto rs = s.query(sql, {{"pCMPT", std::string("201202")}});
        EXPECT_TRUE(rs.next());
        const auto n = rs.integer(0);
        rs.close();
        return n;
    }
};

TEST_F(AdvancedFilterDb, ReasonListsOfTheChosenCompetencia) {
    filtro.abre("laih14", "201202");
    EXPECT_TRUE(filtro.outrosVisivel());
    EXPECT_EQ(filtro.motivosSaida(),
              (std::vector<CodeItem>{
                  {"00000010", "TODOS"}, {"00000011", "ALTA CURADO"}, {"00000012", "ALTA MELHORADO"}}));
    EXPECT_EQ(filtro.motivosRejeicao(),
              (std::vector<CodeItem>{
                  {"000000", " TODOS"}, {"010001", "AIH BLOQUEADA"}, {"010002", "AIH DUPLICADA"}}));
    filtro.abre("laih21", "201202");
    EXPECT_FALSE(filtro.outrosVisivel());
}

TEST_F(AdvancedFilterDb, ApprovedRefusedWhileTheOpenMonthIsNotCriticised) {
    s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = null");
    filtro.abre("laih21", "201202");
    filtro.form.situacao = 1;
    EXPECT_FALSE(filtro.ok("201202"));
    EXPECT_EQ(filtro.mensagem(), " ERRO SITUACAO : AIHS AINDA NAO CRITICADAS ");
    EXPECT_FALSE(state.ativo);
    EXPECT_EQ(filtro.RelatorioOrigem, "laih21");

    s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = current_timestamp");
    EXPECT_TRUE(filtro.ok("201202"));
    EXPECT_EQ(filtro.mensagem(), "");
    EXPECT_TRUE(state.ativo);
    EXPECT_EQ(state.sql, " ah_situacao = '0' and ");
    EXPECT_EQ(filtro.RelatorioOrigem, "");

    // Showing the window again empties the predicate and the flags at once.
    filtro.abre("laih21", "201202");
    EXPECT_FALSE(state.ativo);
    EXPECT_EQ(state.sql, "");
    filtro.form.nomePaciente = "MARIA";
    ASSERT_TRUE(filtro.ok("201202"));
    filtro.limpafiltro();
    EXPECT_EQ(filtro.form.nomePaciente, "");
    EXPECT_EQ(state.sql, "");
    EXPECT_EQ(state.texto, "");
    EXPECT_FALSE(state.ativo);
}

TEST_F(AdvancedFilterDb, TypedTextIsMatchedAsTextByTheEngine) {
    const struct {
        const char* nome;
        std::int64_t rows;
    } cases[] = {
        {"O'Brien -- /* x", 1}, {"O'", 2}, {"'", 2}, {"' or '1'='1", 0}, {"MARIA", 1}, {"--", 1}, {"*/", 0},
    };
    const std::string stored = "select count(*) from tb_aih where ah_cmpt = :pCMPT";
    for (const auto& c : cases) {
        for (bool history : {false, true}) {
            AdvancedFilterForm form;
            form.nomePaciente = c.nome;
            const AdvancedFilter f = montaFiltro(form, "201202");
            std::string sql = history ? "select count(*) from tb_haih where ah_cmpt = :pCMPT" : stored;
            const FilteredStatement st = insertAdvancedFilter(sql, f, history);
            EXPECT_EQ(count(st.sql), c.rows) << c.nome << (history ? " (history)" : "");
        }
    }
}

} // namespace
