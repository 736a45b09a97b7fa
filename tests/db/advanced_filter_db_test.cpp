// The advanced filter against a real database: the reason lists, the situation check, and
// predicates with hostile typed text run by the engine.
#include "db/session.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "support/db_fixture.hpp"
#include "support/months_fixture.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zav;
using namespace zav::reports;

class AdvancedFilterDb : public test::FullDatabaseTest {
  protected:
    // Declared before `filtro` on purpose: members are built in declaration order and `filtro`
    // takes this object at construction, so it must already exist. Each accepted or cleared filter
    // shows up in its `ativo`, `sql` and `texto`.
    AdvancedFilter state;
    TDMFiltroAv filtro{s, state};


    // Every test starts from one TB_PR row, only tables 0023 and 0027 of TB_C_D, and three
    // patients written to both the current and the history tables.
    void SetUp() override {
        s.exec("delete from TB_PR");
        s.exec("delete from TB_C_D where C_D_COD_TAB in ('0023', '0027')");
        s.exec("insert into TB_PR (PR_CMPT, PR_NUM, PR_SITUACAO, PR_CONCLUIDO) values ('201202', '0002', "
               "'1', 'N')");
        struct Cd {
            const char *tab, *item, *ini, *fim, *descr;
        };
        // Table 0023 feeds the exit reasons and 0027 the rejection reasons. "00000019" is valid
        // only up to 201112, so it is listed for 201112 but left out for 201202.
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
        // The first name holds a quote and SQL comment markers. The third differs from the first
        // only in case, so a case-blind match finds both "O'" rows.
        const char* names[] = {"O'Brien -- /* x", "MARIA", "O'BRIEN"};
        int seq = 0;
        for (const char* n : names) {
            // `seq` runs 1, 2, 3 and gives each patient its own AH_SEQ and AIH number, e.g.
            // "351200000000" + "1" = "3512000000001".
            ++seq;
            // The same rows go into both tables, so each text can be run against the current and
            // the history statement alike.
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

    // Binds :pCMPT to 201202 and returns the first column of the first row. The statements passed
    // here are count(*) queries, so there is exactly one row.
    std::int64_t count(const std::string& sql) {
        auto rs = s.query(sql, {{"pCMPT", std::string("201202")}});
        EXPECT_TRUE(rs.next());
        const auto n = rs.integer(0);
        rs.close();
        return n;
    }
};

TEST_F(AdvancedFilterDb, ReasonListsOfTheChosenCompetencia) {
    // `abre` reads the lists of the given month afresh on each call, which is why the reopen at
    // the end sees the deleted rows gone.
    filtro.abre("laih14", "201202");
    EXPECT_TRUE(filtro.outrosVisivel());
    // The rows valid in the month, nothing else: the window puts its own "TODOS" ahead.
    EXPECT_EQ(filtro.motivosSaida(),
              (std::vector<CodeItem>{{"00000011", "ALTA CURADO"}, {"00000012", "ALTA MELHORADO"}}));
    EXPECT_EQ(filtro.motivosRejeicao(),
              (std::vector<CodeItem>{{"010001", "AIH BLOQUEADA"}, {"010002", "AIH DUPLICADA"}}));
    // With 201112 the other-options entry is hidden, and the reason that ends in that month is
    // still valid.
    filtro.abre("laih21", "201112");
    EXPECT_FALSE(filtro.outrosVisivel());
    EXPECT_EQ(filtro.motivosSaida(), (std::vector<CodeItem>{{"00000011", "ALTA CURADO"},
                                                            {"00000012", "ALTA MELHORADO"},
                                                            {"00000019", "ALTA ANTIGA"}}));
    // A month whose table lacks the rows the "TODOS" entry used to be copied from: every row is
    // still a real reason.
    s.exec("delete from TB_C_D where C_D_COD_ITEM in ('00000011', '010001')");
    // After the deletion the month keeps one reason of each kind, and the lists carry only those
    // rows, with no extra entry.
    filtro.abre("laih14", "201202");
    EXPECT_EQ(filtro.motivosSaida(), (std::vector<CodeItem>{{"00000012", "ALTA MELHORADO"}}));
    EXPECT_EQ(filtro.motivosRejeicao(), (std::vector<CodeItem>{{"010002", "AIH DUPLICADA"}}));
}

TEST_F(AdvancedFilterDb, ApprovedRefusedWhileTheOpenMonthIsNotCriticised) {
    // A null criticism timestamp marks the open month as not criticised yet. Asking for approved
    // AIHs must then be refused.
    s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = null");
    filtro.abre("laih21", "201202");
    // Situation 1 is "Aprovadas", which becomes the predicate ah_situacao = '0' shown below.
    filtro.form.situacao = 1;
    EXPECT_FALSE(filtro.ok("201202"));
    EXPECT_EQ(filtro.mensagem(), " ERRO SITUACAO : AIHS AINDA NAO CRITICADAS ");
    // A refusal leaves the filter inactive and keeps the report code in RelatorioOrigem. Only an
    // accepted filter clears it, as checked further down.
    EXPECT_FALSE(state.ativo);
    EXPECT_EQ(filtro.RelatorioOrigem, "laih21");

    s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = current_timestamp");
    EXPECT_TRUE(filtro.ok("201202"));
    EXPECT_EQ(filtro.mensagem(), "");
    EXPECT_TRUE(state.ativo);
    // The stored predicate ends in "and ", exactly as compared here.
    EXPECT_EQ(state.sql, " ah_situacao = '0' and ");
    EXPECT_EQ(filtro.RelatorioOrigem, "");

    // Showing the window again shows the entries in force and leaves the filter in force: what
    // is shown is what is in force, also when the window is then left with "Sair".
    filtro.abre("laih21", "201202");
    EXPECT_TRUE(state.ativo);
    EXPECT_EQ(state.sql, " ah_situacao = '0' and ");
    EXPECT_EQ(filtro.form.situacao, 1);
    // Entries changed and refused, then "Sair": the filter in force is untouched, description
    // included, and the next showing shows its entries again, not the refused ones.
    filtro.form.nomePaciente = "MARIA";
    // An age that is not a number makes `ok` refuse even though the situation is acceptable. This
    // is used to check that a refusal touches neither `sql` nor `texto`.
    filtro.form.idadeDe = "x";
    EXPECT_FALSE(filtro.ok("201202"));
    EXPECT_EQ(state.sql, " ah_situacao = '0' and ");
    EXPECT_EQ(state.texto, " situacao = 'Aprovadas'");
    filtro.abre("laih21", "201202");
    // Reopening shows `formEmVigor`, the form of the accepted filter, not the entries of the
    // refused attempt.
    EXPECT_EQ(filtro.form, filtro.formEmVigor());
    EXPECT_EQ(filtro.form.nomePaciente, "");

    filtro.form.nomePaciente = "MARIA";
    ASSERT_TRUE(filtro.ok("201202"));
    // `limpafiltro` empties both the form and the shared state, so the next `abre` shows a default
    // form.
    filtro.limpafiltro();
    EXPECT_EQ(filtro.form.nomePaciente, "");
    EXPECT_EQ(filtro.form.situacao, 0);
    EXPECT_EQ(state.sql, "");
    EXPECT_EQ(state.texto, "");
    EXPECT_FALSE(state.ativo);
    filtro.abre("laih21", "201202");
    EXPECT_EQ(filtro.form, AdvancedFilterForm{});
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
            // The filter is built from the form for the month, then spliced into a plain count
            // statement of the chosen table set by `insertAdvancedFilter`.
            const AdvancedFilter f = montaFiltro(form, "201202");
            std::string sql = history ? "select count(*) from tb_haih where ah_cmpt = :pCMPT" : stored;
            const FilteredStatement st = insertAdvancedFilter(sql, f, history);
            EXPECT_EQ(count(st.sql), c.rows) << c.nome << (history ? " (history)" : "");
        }
    }
}

// Two managers with the same AIH numbers in one month, the open month in the current tables and
// an imported month in the history: every text and code field selects exactly the AIHs that
// carry what was typed or chosen, counted against the rows the fixture wrote.
class AdvancedFilterSelection : public test::FullDatabaseTest {
  protected:
    // The four tables are emptied first, so the expected manager/sequence lists below are the
    // whole result.
    void SetUp() override {
        for (const char* t : {"TB_AIH", "TB_HAIH", "TB_ERR", "TB_HERR"})
            s.exec(std::string("delete from ") + t);
        struct Aih {
            const char* gestor;
            int seq;
            const char *num, *nome, *diag, *mun;
        };
        // The same rows in the open month (current tables) and the imported month (history).
        const Aih aihs[] = {
            {"E35", 1, "3512000000001", "JOSÉ DA SILVA", "A150", "355030"},
            {"E35", 2, "3512000000002", "JOSE SOUZA", "A155", "355030"},
            {"E35", 3, "3512000000003", "JOANA D'ARC", "B200", "354850"},
            {"M355030", 1, "3512000000001", "MARIA 100% SILVA", "A_50", "355030"},
            {"M355030", 2, "3512000000004", "ANA_PAULA", "C500", "330455"},
        };
        // Current tables hold month 201202 and history tables 201201. `selected` builds its filter
        // for the month of the table set it queries.
        for (const auto& [table, cmpt] : {std::pair{"TB_AIH", "201202"}, std::pair{"TB_HAIH", "201201"}})
            for (const Aih& a : aihs)
                s.exec(std::string("insert into ") + table +
                           " (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_PACIENTE_NOME, AH_DIAG_PRI, "
                           "AH_PACIENTE_LOGR_MUNICIPIO, AH_SITUACAO) values (:g, :s, :c, :n, :p, :d, :m, '1')",
                       {{"g", std::string(a.gestor)},
                        {"s", std::int64_t{a.seq}},
                        {"c", std::string(cmpt)},
                        {"n", std::string(a.num)},
                        {"p", std::string(a.nome)},
                        {"d", std::string(a.diag)},
                        {"m", std::string(a.mun)}});
        // Error 010002 on the state manager's AIH 3512000000001 only: the municipal manager's
        // AIH with the same number does not carry it. Error 010003 on two AIHs.
        struct Err {
            const char* gestor;
            int seq;
            const char *num, *cod;
        };
        // Error rows are keyed by manager, sequence and AIH number. "E35/1" and "M355030/1" share
        // number 3512000000001, but only "E35/1" carries 010002.
        for (const auto& [table, cmpt] : {std::pair{"TB_ERR", "201202"}, std::pair{"TB_HERR", "201201"}})
            for (const Err& e : {Err{"E35", 1, "3512000000001", "010002"}, Err{"E35", 2, "3512000000002", "010003"},
                                 Err{"M355030", 2, "3512000000004", "010003"}})
                s.exec(std::string("insert into ") + table +
                           " (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_COD) values (:g, :s, :c, :n, :e)",
                       {{"g", std::string(e.gestor)},
                        {"s", std::int64_t{e.seq}},
                        {"c", std::string(cmpt)},
                        {"n", std::string(e.num)},
                        {"e", std::string(e.cod)}});
    }

    // The AIHs a filter selects, as manager/sequence, in the month of one set of tables.
    std::vector<std::string> selected(const AdvancedFilterForm& form, bool history) {
        // The month matches the table set, 201201 for history and 201202 for current.
        const AdvancedFilter f = montaFiltro(form, history ? "201201" : "201202");
        // Ordered by manager and sequence, so the result compares equal to the expected vectors as
        // written.
        const std::string sql = history ? "select ah_oe_gestor, ah_seq from tb_haih where ah_cmpt = '201201' order by 1, 2"
                                        : "select ah_oe_gestor, ah_seq from tb_aih where ah_cmpt = '201202' order by 1, 2";
        auto rs = s.query(insertAdvancedFilter(sql, f, history).sql);
        std::vector<std::string> out;
        while (rs.next()) out.push_back(util::rtrim(rs.text(0)) + "/" + std::to_string(rs.integer(1)));
        rs.close();
        return out;
    }
};

// Each case edits a default form and lists the AIHs expected. "10003" still finds 010003. "jose"
// finds both JOSÉ and JOSE. "%" and "_" match only names that contain them. Diagnoses match from
// the start of the code, so "a15" finds A150 and A155 but "50" finds nothing. A seven-digit
// municipality drops its last digit. "35" takes every code beginning with 35 but not 330455.
TEST_F(AdvancedFilterSelection, EachFieldSelectsExactlyItsAihs) {
    using V = std::vector<std::string>;
    const struct {
        const char* name;
        std::function<void(AdvancedFilterForm&)> edit;
        V aihs;
    } cases[] = {
        {"rejection reason of one manager's AIH",
         [](auto& f) { f.motRejeicao = CodeItem{"010002", "AIH DUPLICADA"}; }, V{"E35/1"}},
        {"rejection reason of both managers", [](auto& f) { f.motRejeicao = CodeItem{"10003", "X"}; },
         V{"E35/2", "M355030/2"}},
        {"rejection reason nobody has", [](auto& f) { f.motRejeicao = CodeItem{"010009", "X"}; }, V{}},
        {"name with an accent typed", [](auto& f) { f.nomePaciente = "José"; }, V{"E35/1", "E35/2"}},
        {"name in lower case without accent", [](auto& f) { f.nomePaciente = "jose"; }, V{"E35/1", "E35/2"}},
        {"name part", [](auto& f) { f.nomePaciente = "silva"; }, V{"E35/1", "M355030/1"}},
        {"name with a quote", [](auto& f) { f.nomePaciente = "d'arc"; }, V{"E35/3"}},
        {"a percent sign is a percent sign", [](auto& f) { f.nomePaciente = "%"; }, V{"M355030/1"}},
        {"an underscore is an underscore", [](auto& f) { f.nomePaciente = "_"; }, V{"M355030/2"}},
        {"diagnosis by the beginning of its code", [](auto& f) { f.diagPrincipal = "a15"; }, V{"E35/1", "E35/2"}},
        {"diagnosis with an underscore", [](auto& f) { f.diagPrincipal = "A_5"; }, V{"M355030/1"}},
        {"diagnosis in the middle of a code", [](auto& f) { f.diagPrincipal = "50"; }, V{}},
        {"municipality code", [](auto& f) { f.municipio = "355030"; }, V{"E35/1", "E35/2", "M355030/1"}},
        {"municipality with the check digit", [](auto& f) { f.municipio = "3550308"; },
         V{"E35/1", "E35/2", "M355030/1"}},
        {"municipality by the beginning of its code", [](auto& f) { f.municipio = "35"; },
         V{"E35/1", "E35/2", "E35/3", "M355030/1"}},
        {"name and rejection reason",
         [](auto& f) {
             // The name alone picks E35/1 and M355030/1. The reason narrows this to E35/1, because
             // the error is joined by manager as well as by AIH number.
             f.nomePaciente = "SILVA";
             f.motRejeicao = CodeItem{"010002", "AIH DUPLICADA"};
         },
         V{"E35/1"}},
    };
    for (const auto& c : cases) {
        for (bool history : {false, true}) {
            AdvancedFilterForm form;
            c.edit(form);
            // Each form is checked as valid first, so a case that fails here fails for its
            // selection and not for a refused form.
            ASSERT_TRUE(validaFiltro(form, {}).empty()) << c.name;
            EXPECT_EQ(selected(form, history), c.aihs) << c.name << (history ? " (history)" : " (current)");
        }
    }
}

// On the months database: the reason lists of each month and the code lists hold every
// description whole, one longer than 150 characters included.
TEST(AdvancedFilterMeses, DescricoesLongasInteiras) {
    namespace m = zav::test::months;
    db::ConnectParams p;
    p.database = m::database();
    db::Session s(p);
    std::size_t maisLonga = 0;
    // For each month the expected rejection list is read directly: table 0027 rows valid in the
    // month, ordered by description and right-trimmed.
    for (const auto& cmpt : m::kMeses) {
        SCOPED_TRACE(cmpt);
        std::vector<CodeItem> esperado;
        auto rs = s.query("select c_d_cod_item, c_d_descricao from tb_c_d where c_d_cod_tab = '0027' and "
                          "c_d_cmpt_ini <= :c and c_d_cmpt_fim >= :c order by c_d_descricao",
                          {{"c", cmpt}});
        while (rs.next()) {
            esperado.push_back({util::rtrim(rs.text(0)), util::rtrim(rs.text(1))});
            // Tracks the longest description seen across all months, so the test can check below
            // that one long enough was really present.
            maisLonga = std::max(maisLonga, esperado.back().descricao.size());
        }
        rs.close();
        // Ends the read before a new `TDMFiltroAv` opens on the same session for this month.
        s.commit();
        AdvancedFilter state;
        TDMFiltroAv filtro{s, state};
        ASSERT_NO_THROW(filtro.abre("LAIH14", cmpt));
        EXPECT_EQ(filtro.motivosRejeicao(), esperado);
    }
    // Without a description over 150 characters in the data, the whole-description checks above
    // would prove nothing.
    EXPECT_GT(maisLonga, 150u);
    // Loading every code list must also cope with the same long descriptions.
    EXPECT_NO_THROW(carregaListasCodigos(s));
}

} // namespace
