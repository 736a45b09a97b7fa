// "Demonstrativo de Procedência" on a small consolidated database with known figures: AIHs of two
// managers sharing a CNES and a sequence number, several procedure lines per AIH, lines without
// value, a rejected AIH, an unsummarised speciality and the open month in the current tables.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
using test::lines::Aih;
using Linha = std::vector<std::string>;

const std::string kSP = "M355030000";
const std::string kE = "E355030000";
const std::string kMun = "355030", kOrigem2 = "350950";
const std::string kAlfa = "2077485", kBeta = "2077396";
const std::string kProc = "0303140151";

struct Caso {
    Aih aih;
    std::string especialidade, origem;
    std::vector<double> valores;
    bool historico = true;
};

class Procedencia : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kBeta, "HOSPITAL BETA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        s.exec("delete from TB_C_D where C_D_COD_TAB = '0007'");
        for (const auto& [item, nome] : std::vector<std::pair<std::string, std::string>>{
                 {"01", "CIRURGICO"}, {"03", "CLINICO"}, {"15", "OUTRA"}})
            s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
                   "values ('0007', :i, '200801', '999999', :n)",
                   {{"i", item}, {"n", nome}});

        const std::vector<Caso> casos = {
            // Two AIHs of one speciality and origin, one of them with two lines.
            {{kSP, 1, "201201", "3512100000001", kAlfa, kMun, kProc}, "01", kMun, {100.00, 50.00}},
            {{kSP, 2, "201201", "3512100000002", kAlfa, kMun, kProc}, "01", kMun, {30.00}},
            // A line without value next to one with.
            {{kSP, 3, "201201", "3512100000003", kAlfa, kMun, kProc}, "03", kMun, {10.00, 0.00}},
            // Speciality 15: a line of its own, in no summary.
            {{kSP, 4, "201201", "3512100000004", kAlfa, kMun, kProc}, "15", kOrigem2, {70.00}},
            // Only lines without value: not printed at all.
            {{kSP, 5, "201201", "3512100000005", kAlfa, kMun, kProc}, "03", kOrigem2, {0.00}},
            // Rejected.
            {{kSP, 6, "201201", "3512100000006", kAlfa, kMun, kProc, "1"}, "03", kOrigem2, {500.00}},
            // The next CNES starts with the same origin.
            {{kSP, 7, "201201", "3512100000007", kBeta, kMun, kProc}, "03", kMun, {20.00}},
            // The other manager: same CNES, same sequence.
            {{kE, 1, "201201", "3512100000001", kAlfa, kMun, kProc}, "01", kMun, {1000.00}},
            // The open month: a row of the history tables that the current ones replace.
            {{kSP, 1, "201202", "3512100000099", kAlfa, kMun, kProc}, "01", kMun, {5000.00}},
            {{kSP, 1, "201202", "3512100000201", kAlfa, kMun, kProc}, "01", kMun, {42.00}, false},
        };
        for (const auto& c : casos) {
            test::lines::aih(s, c.aih, c.historico);
            s.exec(std::string("update ") + (c.historico ? "TB_HAIH" : "TB_AIH") +
                       " set AH_ESPECIALIDADE = :e, AH_PACIENTE_LOGR_MUNICIPIO = :o where AH_OE_GESTOR = :g and "
                       "AH_CMPT = :c and AH_SEQ = :s",
                   {{"e", c.especialidade}, {"o", c.origem}, {"g", c.aih.gestor}, {"c", c.aih.cmpt}, {"s", c.aih.seq}});
            std::int64_t i = 0;
            for (double v : c.valores) test::lines::linha(s, c.aih, ++i, v, c.historico);
        }
        s.commit();
    }

    std::vector<Linha> linhas(const std::string& cmpt, const std::string& gestor = {}) {
        Selection sel;
        sel.cmpt = cmpt;
        if (!gestor.empty()) sel.gestor = {gestor, true};
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "Demonstrativo de Procedência";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        const auto r = runReport("LAIH21", ctx);
        std::vector<Linha> out;
        if (const auto* pr = std::get_if<PreparedReport>(&r))
            for (const auto& l : test::lines::linesOf(*pr)) out.push_back(l.texts);
        else
            ADD_FAILURE() << "no pages";
        return out;
    }

    // Each expected line appears, in this order, among the printed ones.
    static void emOrdem(const std::vector<Linha>& impressas, const std::vector<Linha>& esperadas) {
        std::size_t i = 0;
        for (const auto& e : esperadas) {
            while (i < impressas.size() && impressas[i] != e) ++i;
            ASSERT_LT(i, impressas.size()) << "missing or out of order: " << ::testing::PrintToString(e);
            ++i;
        }
    }
};

// The origin's text starts with its code; the rest is the municipality's name.
bool origem(const Linha& l, const std::string& cod) { return !l.empty() && l.front().rfind(cod + " ", 0) == 0; }

TEST_F(Procedencia, LinesAndSummariesOfEachLevel) {
    const auto l = linhas("201201");
    // Detail lines: the origin only where it changes and again at every CNES.
    std::vector<Linha> detalhes;
    for (const auto& x : l)
        if (x.size() == 5 && (origem(x, kMun) || origem(x, kOrigem2))) detalhes.push_back(x);
    ASSERT_EQ(detalhes.size(), 4u);
    // Managers, CNES and origins in code order: the state manager first, Beta before Alfa,
    // origin 350950 before 355030.
    EXPECT_TRUE(origem(detalhes[0], kMun));
    EXPECT_EQ(Linha(detalhes[0].begin() + 1, detalhes[0].end()), (Linha{"CIRURGICO", "1", "1.000,00", "1.000,00"}));
    EXPECT_TRUE(origem(detalhes[1], kMun));  // printed again: a new CNES
    EXPECT_EQ(Linha(detalhes[1].begin() + 1, detalhes[1].end()), (Linha{"CLINICO", "1", "20,00", "20,00"}));
    EXPECT_TRUE(origem(detalhes[2], kOrigem2));
    EXPECT_EQ(Linha(detalhes[2].begin() + 1, detalhes[2].end()), (Linha{"OUTRA", "1", "70,00", "70,00"}));
    EXPECT_TRUE(origem(detalhes[3], kMun));
    EXPECT_EQ(Linha(detalhes[3].begin() + 1, detalhes[3].end()), (Linha{"CIRURGICO", "2", "180,00", "90,00"}));

    emOrdem(l, {
                   {"Gestor: " + kE + " - SES SAO PAULO"},
                   {"CNES", kAlfa, "HOSPITAL ESTADUAL ALFA"},
                   {"Total do CNES", "CIRURGICO", "1", "1.000,00", "1.000,00"},
                   {"TODAS AS ESPECIALIDADES", "1", "1.000,00", "1.000,00"},
                   {"Total do Gestor", "CIRURGICO", "1", "1.000,00", "1.000,00"},
                   {"TODAS AS ESPECIALIDADES", "1", "1.000,00", "1.000,00"},
                   {"Gestor: " + kSP + " - SMS SAO PAULO"},
                   {"CNES", kBeta, "HOSPITAL BETA"},
                   {"Total do CNES", "CLINICO", "1", "20,00", "20,00"},
                   {"TODAS AS ESPECIALIDADES", "1", "20,00", "20,00"},
                   {"CNES", kAlfa, "HOSPITAL ALFA"},
                   {"CLINICO", "1", "10,00", "10,00"},  // the origin printed above stays blank
                   {"Total do CNES", "CIRURGICO", "2", "180,00", "90,00"},
                   {"CLINICO", "1", "10,00", "10,00"},
                   {"TODAS AS ESPECIALIDADES", "3", "190,00", "63,33"},  // speciality 15 left out
                   {"Total do Municipio", "CIRURGICO", "2", "180,00", "90,00"},
                   {"CLINICO", "2", "30,00", "15,00"},
                   {"TODAS AS ESPECIALIDADES", "4", "210,00", "52,50"},
                   {"Total do Gestor", "CIRURGICO", "2", "180,00", "90,00"},
                   {"CLINICO", "2", "30,00", "15,00"},
                   {"TODAS AS ESPECIALIDADES", "4", "210,00", "52,50"},
               });
    // The rejected AIH and the month's other tables never show.
    for (const auto& x : l)
        for (const auto& t : x) {
            EXPECT_NE(t, "500,00");
            EXPECT_NE(t, "42,00");
        }
}

TEST_F(Procedencia, SelectionAndTablesOfTheMonth) {
    struct {
        const char* nome;
        std::string cmpt, gestor, todas;  // the last "TODAS" line's value
        std::size_t gestores;
    } casos[] = {
        {"concluded month, all managers", "201201", "", "210,00", 2},
        {"concluded month, municipal manager", "201201", kSP, "210,00", 1},
        {"concluded month, state manager", "201201", kE, "1.000,00", 1},
        {"open month reads the current tables", "201202", "", "42,00", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto l = linhas(c.cmpt, c.gestor);
        std::size_t gestores = 0;
        std::string ultima;
        for (const auto& x : l) {
            if (!x.empty() && x.front().rfind("Gestor: ", 0) == 0) ++gestores;
            if (x.size() == 4 && x.front() == "TODAS AS ESPECIALIDADES") ultima = x[2];
            for (const auto& t : x) EXPECT_NE(t, "5.000,00");
        }
        EXPECT_EQ(gestores, c.gestores);
        EXPECT_EQ(ultima, c.todas);
    }
}

TEST_F(Procedencia, MonthWithoutValuesGivesTheEmptyAnswer) {
    Selection sel;
    sel.cmpt = "201203";
    RunContext ctx{s};
    ctx.selection = sel;
    ctx.cmptAberta = "201202";
    ctx.caption = "Demonstrativo de Procedência";
    const auto r = runReport("LAIH21", ctx);
    const auto* e = std::get_if<EmptyResult>(&r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->message, "Não há valores.");
}

} // namespace
