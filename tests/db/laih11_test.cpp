// "Percentuais de Cesarianas" on a small consolidated database with known births: two managers
// holding the same CNES, a hospital with caesareans only, one without a programmed percentage,
// programmed rows out of the month, rejected and non-birth AIHs, another month, and an open
// month read from the current tables.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih11/cesarianas.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zav;
using namespace zav::reports;
using test::lines::Aih;
using test::lines::Line;

const std::string kSP = "M355030000";  // municipal manager
const std::string kE = "E355030000";   // state manager, holding the same CNES ALFA
const std::string kMun = "355030", kOutroMun = "350950";
const std::string kAlfa = "2077485", kBeta = "2077396", kInterior = "2000001";

const char* const kNormal1 = "0310010039";
const char* const kNormal2 = "0310010047";
const char* const kCesarea1 = "0411010034";
const char* const kCesarea2 = "0411010026";
const char* const kCesarea3 = "0411010042";
const char* const kOutro = "0303140151";

class Cesarianas : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kBeta, "HOSPITAL BETA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        test::lines::hospital(s, kE, kInterior, "HOSPITAL DO INTERIOR", kOutroMun);
        // Programmed percentages: ALFA of the municipal manager for good; BETA none; ALFA of the
        // state manager changed at the start of 2012; the interior hospital's starts later.
        cesarea(kSP, kAlfa, "200801", "999999", 30);
        cesarea(kE, kAlfa, "200801", "201112", 25);
        cesarea(kE, kAlfa, "201201", "999999", 40);
        cesarea(kE, kInterior, "201202", "999999", 50);

        // 201201, concluded: read from the history tables.
        add(kSP, kAlfa, kMun, {kNormal1, kNormal1, kNormal2, kCesarea1, kOutro});
        add(kSP, kAlfa, kMun, {kCesarea1}, "201201", "1");  // rejected
        add(kSP, kBeta, kMun, {kCesarea2, kCesarea3});
        add(kE, kAlfa, kMun, {kNormal2, kCesarea1, kCesarea2});
        add(kE, kInterior, kOutroMun, {kNormal1});
        // Another month in the history tables, which must not count in 201201.
        add(kSP, kAlfa, kMun, {kCesarea1, kCesarea1, kCesarea1, kNormal1}, "201202");
        // 201202 is open and not concluded: its report reads the current tables.
        add(kSP, kAlfa, kMun, {kCesarea3}, "201202", "0", false);
        // A month without any birth.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'S', '1')");
        add(kSP, kAlfa, kMun, {kOutro, kOutro}, "201203");
        add(kSP, kAlfa, kMun, {kNormal1}, "201203", "2");
    }

    void cesarea(const std::string& g, const std::string& cnes, const char* ini, const char* fim, int pct) {
        s.exec("insert into TB_CESAREA (CE_OE_GESTOR, CE_CNES, CE_CMPT_INI, CE_CMPT_FIM, CE_PERCENT, "
               "CE_NO_ARQ_REMESSA) values (:g, :c, :i, :f, :p, 'R')",
               {{"g", g}, {"c", cnes}, {"i", std::string(ini)}, {"f", std::string(fim)}, {"p", std::int64_t{pct}}});
    }

    // One AIH per procedure, numbered per manager and month.
    void add(const std::string& g, const std::string& cnes, const std::string& mun,
             const std::vector<const char*>& procs, const std::string& cmpt = "201201", const std::string& sit = "0",
             bool historico = true) {
        for (const char* p : procs) {
            const std::int64_t seq = ++seqs_[g + cmpt + (historico ? "H" : "C")];
            Aih a{g, seq, cmpt, "35" + cmpt.substr(2) + "1" + std::to_string(100000 + seq), cnes, mun, p, sit};
            test::lines::aih(s, a, historico);
        }
    }

    RunResult run(Selection sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "Percentuais de Cesarianas";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport("LAIH11", ctx);
    }

    std::map<std::string, std::int64_t> seqs_;
};

Selection selecao(const std::string& cmpt, const std::string& g = {}, const std::string& m = {},
                  const std::string& h = {}) {
    Selection s;
    s.cmpt = cmpt;
    if (!g.empty()) s.gestor = {g, true};
    if (!m.empty()) s.municipio = {m, true};
    if (!h.empty()) s.hospital = {h, true};
    return s;
}

using Linha = std::vector<std::string>;

TEST(CesarianasPercentual, TwoDecimalsWithCommaAndBlankWithoutBirths) {
    const struct {
        std::int64_t ces, partos;
        const char* texto;
    } cases[] = {{1, 4, "25,00%"}, {2, 3, "66,67%"}, {2, 2, "100,00%"}, {0, 1, "0,00%"}, {1, 3, "33,33%"},
                 {0, 0, " "}};
    for (const auto& c : cases) EXPECT_EQ(laih11::percentual(c.ces, c.partos), c.texto) << c.ces << "/" << c.partos;
}

// Every line and footer of the whole month: each hospital is its manager's, with its own normal
// and caesarean counts; the programmed percentage is the manager's row valid in the month.
TEST_F(Cesarianas, LinesAndTotalsOfTheMonth) {
    const auto r = run(selecao("201201"));
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const auto& pr = std::get<PreparedReport>(r);
    const auto ls = test::lines::linesOf(pr);
    // The state manager first, each manager on its own page.
    ASSERT_EQ(pr.pages.size(), 2u);
    EXPECT_EQ(test::lines::lineStarting(ls, "Gestor: " + kE + " - SES SAO PAULO").size(), 1u);
    EXPECT_EQ(ls[std::size_t{0}].page, 0u);
    std::size_t sp = 0;
    for (std::size_t i = 0; i < ls.size(); ++i)
        if (ls[i].texts.front() == "Gestor: " + kSP + " - SMS SAO PAULO") sp = i;
    ASSERT_GT(sp, 0u);
    EXPECT_EQ(ls[sp].page, 1u);

    const struct {
        const char* nome;
        std::string cnes;
        std::size_t from;
        Linha esperada;
    } cases[] = {
        // 3 normal and 1 caesarean; the rejected caesarean, the other procedure and the other
        // month do not count.
        {"municipal ALFA", kAlfa, sp, {kAlfa, "HOSPITAL ALFA", "4", "3", "1", "25,00%", "30,00%"}},
        // Caesareans only; no programmed row: blank.
        {"BETA", kBeta, sp, {kBeta, "HOSPITAL BETA", "2", "0", "2", "100,00%", ""}},
        // The same CNES under the state manager: its own counts and its own programmed row.
        {"estadual ALFA", kAlfa, 0, {kAlfa, "HOSPITAL ESTADUAL ALFA", "3", "1", "2", "66,67%", "40,00%"}},
        // Programmed only from the next month on.
        {"interior", kInterior, 0, {kInterior, "HOSPITAL DO INTERIOR", "1", "1", "0", "0,00%", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        Linha l = test::lines::lineStarting(ls, c.cnes, c.from);
        if (l.size() == 6) l.push_back("");  // an empty programmed column prints nothing
        EXPECT_EQ(l, c.esperada);
    }
    // Footers, in print order: the state manager's two municipalities, its total, then the
    // municipal manager's.
    std::vector<Linha> rodapes;
    for (const auto& l : ls)
        if (l.texts.front() == "Total do municipio" || l.texts.front() == "Total do Gestor") rodapes.push_back(l.texts);
    const std::vector<Linha> esperados = {
        {"Total do municipio", "1", "1", "0", "0,00%"},   // 350950
        {"Total do municipio", "3", "1", "2", "66,67%"},  // 355030
        {"Total do Gestor", "4", "2", "2", "50,00%"},
        {"Total do municipio", "6", "3", "3", "50,00%"},
        {"Total do Gestor", "6", "3", "3", "50,00%"},
    };
    EXPECT_EQ(rodapes, esperados);
    const auto t = pr.allTexts();
    EXPECT_EQ(std::count(t.begin(), t.end(), "MUNICIPIO : São Paulo"), 2);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Competência: 01/2012"), 2);
}

// The selection narrows by manager, then municipality, then hospital; a concluded month reads
// the history tables, the open one the current tables.
TEST_F(Cesarianas, SelectionsAndTables) {
    const struct {
        const char* nome;
        Selection sel;
        std::vector<std::string> cnes;   // the hospitals printed, in order
        std::string partosGestor;        // births of the last manager's total
    } cases[] = {
        {"estadual", selecao("201201", kE), {kInterior, kAlfa}, "4"},
        {"estadual, interior", selecao("201201", kE, kOutroMun), {kInterior}, "1"},
        {"municipal, BETA", selecao("201201", kSP, kMun, kBeta), {kBeta}, "2"},
        {"municipal, ALFA", selecao("201201", kSP, kMun, kAlfa), {kAlfa}, "4"},
        // A municipality without a manager does not narrow.
        {"municipio sem gestor", [] {
             Selection s = selecao("201201");
             s.municipio = {kOutroMun, true};
             return s;
         }(), {kInterior, kAlfa, kBeta, kAlfa}, "6"},
        {"mes aberto", selecao("201202"), {kAlfa}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        const auto r = run(c.sel);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<std::string> cnes;
        std::string ultimo;
        for (const auto& l : test::lines::linesOf(std::get<PreparedReport>(r))) {
            if (l.texts.size() >= 6 && l.texts.front().size() == 7 && isdigit(l.texts.front()[0]))
                cnes.push_back(l.texts.front());
            if (l.texts.front() == "Total do Gestor") ultimo = l.texts[1];
        }
        EXPECT_EQ(cnes, c.cnes);
        EXPECT_EQ(ultimo, c.partosGestor);
    }
    // The open month's only birth is a caesarean in the current tables.
    const auto aberto = std::get<PreparedReport>(run(selecao("201202")));
    EXPECT_EQ(test::lines::lineStarting(test::lines::linesOf(aberto), kAlfa),
              (Linha{kAlfa, "HOSPITAL ALFA", "1", "0", "1", "100,00%", "30,00%"}));
}

// No birth in the selection answers with the report's message, never a page.
TEST_F(Cesarianas, NoBirthIsTheEmptyAnswer) {
    const Selection cases[] = {selecao("201203"), selecao("201201", kE, kMun, kBeta), selecao("201105")};
    for (const auto& sel : cases) {
        SCOPED_TRACE(sel.cmpt + " " + sel.hospital.code);
        const auto r = run(sel);
        ASSERT_TRUE(std::holds_alternative<EmptyResult>(r));
        EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há AIH de Parto.");
        EXPECT_TRUE(std::get<EmptyResult>(r).box);
    }
}

} // namespace
