// The six criticism reports on a small consolidated database with known findings, checked on
// the prepared report's texts.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/framework/text_renderer.hpp"
#include "reports/registry.hpp"
#include "support/criticism_fixture.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace zav;
using namespace zav::reports;

using test::criticism::kCmpt;
using test::criticism::kRJ;
using test::criticism::kSP;
using test::criticism::numAih;

class Criticism : public test::FullDatabaseTest {
protected:
    void SetUp() override { test::criticism::fill(s); }

    RunResult run(const std::string& code, Selection sel = {}) {
        if (sel.cmpt.empty()) sel.cmpt = kCmpt;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.caption = code;
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(code, ctx);
    }
    PreparedReport report(const std::string& code, Selection sel = {}) {
        auto r = run(code, sel);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r)) << code;
        return std::get<PreparedReport>(r);
    }
};

Selection gestor(const std::string& g) {
    Selection s;
    s.gestor = {g, true};
    return s;
}

int count(const std::vector<std::string>& v, const std::string& t) {
    return static_cast<int>(std::count(v.begin(), v.end(), t));
}

TEST_F(Criticism, TotaisDeErrosPerManagerAndNewPagePerManager) {
    const auto r = report("LAIH03R");
    ASSERT_EQ(r.pages.size(), 2u);
    // Managers in code order, each on a page of its own.
    EXPECT_EQ(count(r.texts(0), "Gestor: " + kRJ + " - SMS RIO"), 1);
    const auto p2 = r.texts(1);
    EXPECT_EQ(count(p2, "Gestor: " + kSP + " - SMS SAO PAULO"), 1);
    EXPECT_EQ(count(p2, "(010001) PROCEDIMENTO INCOMPATIVEL"), 1);
    EXPECT_EQ(count(p2, "8"), 1);                      // five in ALFA, three in BETA
    EXPECT_EQ(count(p2, "(020002) "), 1);              // no description valid in the month
    EXPECT_EQ(count(p2, "Competência: 01/2012"), 1);
    EXPECT_EQ(count(p2, "Página: 2"), 1);
}

TEST_F(Criticism, TotaisDeErrosLevelFollowsTheChoice) {
    Selection sel = gestor(kSP);
    sel.municipio = {"355030", true};
    sel.hospital = {"2077396", true};
    sel.nivel = Nivel::Gestor;  // a chosen hospital wins over the radio button
    const auto t = report("LAIH03R", sel).allTexts();
    EXPECT_EQ(count(t, "Estabelecimento : 2077396 - HOSPITAL BETA"), 1);
    EXPECT_EQ(count(t, "Estabelecimento : 2077485 - HOSPITAL ALFA"), 0);
    EXPECT_EQ(count(t, "3"), 1);

    Selection byMun = gestor(kSP);
    byMun.nivel = Nivel::Municipio;
    const auto m = report("LAIH03R", byMun).allTexts();
    EXPECT_EQ(count(m, "Municipio: São Paulo"), 1);
    EXPECT_EQ(count(m, "8"), 1);
}

TEST_F(Criticism, EmptyResultsAnswerWithTheirMessages) {
    const struct {
        const char* code;
        const char* message;
        bool box;
    } cases[] = {{"LAIH03R", "Não há AIH rejeitada.", true},
                 {"LAIH05R", "Não há AIH com advertencia.", true},
                 {"LAIH02R", "SEM Registros", false},
                 {"LAIH04E", "SEM Registros", false}};
    Selection none;
    none.cmpt = "201105";
    for (const auto& c : cases) {
        const auto r = run(c.code, none);
        ASSERT_TRUE(std::holds_alternative<EmptyResult>(r)) << c.code;
        EXPECT_EQ(std::get<EmptyResult>(r).message, c.message);
        EXPECT_EQ(std::get<EmptyResult>(r).box, c.box);
    }
}

TEST_F(Criticism, AihsRejeitadasListsEveryFindingDownToLot) {
    const auto r = report("LAIH02R", gestor(kSP));
    const auto t = r.allTexts();
    EXPECT_EQ(count(t, "Gestor : " + kSP + " - SMS SAO PAULO"), 1);
    EXPECT_EQ(count(t, "Município : São Paulo"), 1);
    EXPECT_EQ(count(t, "CNES : 2077485 - HOSPITAL ALFA"), 1);
    // The lot starts anew under the second hospital although the number is the same.
    EXPECT_EQ(count(t, "Lote: 0001"), 2);
    EXPECT_EQ(count(t, "Lote: 0002"), 1);
    EXPECT_EQ(count(t, "PROCEDIMENTO INCOMPATIVEL (C3)"), 1);
    EXPECT_EQ(count(t, "PROCEDIMENTO INCOMPATIVEL"), 3);  // BETA's three, without complement
    EXPECT_EQ(count(t, "IDADE INVALIDA"), 1);
    EXPECT_EQ(count(t, " (X1)"), 1);                       // code without description
    EXPECT_EQ(count(t, "15/01/2012"), 10);
    EXPECT_EQ(count(t, "Valor Prévia"), 3);
    EXPECT_GE(count(t, "1.234,50"), 9);
    EXPECT_EQ(count(t, "CNES : 2269678 - HOSPITAL GAMA"), 0);  // other manager left out
}

TEST_F(Criticism, AihsComAdvertenciaHasNoValueColumn) {
    const auto t = report("LAIH04R").allTexts();
    EXPECT_EQ(count(t, "Mensagem de Advertencia"), 2);
    EXPECT_EQ(count(t, "Valor Prévia"), 0);
    EXPECT_EQ(count(t, "IDADE INVALIDA"), 2);  // warnings print the description alone
}

TEST_F(Criticism, PorMotivoPrintsThreeFindingsPerLine) {
    const auto r = report("LAIH02E", gestor(kSP));
    const std::string text = renderText(r, 160);
    // ALFA, code 010001: five findings -> a full line of three and a footer line of two.
    const auto alfa = text.find("CNES : 2077485 - HOSPITAL ALFA");
    ASSERT_NE(alfa, std::string::npos) << text;
    const auto t = r.allTexts();
    EXPECT_EQ(count(t, "ERRO : PROCEDIMENTO INCOMPATIVEL"), 1);
    EXPECT_EQ(count(t, "ERRO : IDADE INVALIDA"), 1);
    EXPECT_EQ(count(t, "ERRO : "), 1);  // 020002 has no description
    // Lines: each AIH number appears once.
    for (int i = 1; i <= 9; ++i) EXPECT_GE(count(t, numAih(i)), 1) << i;
    // The detail lines of ALFA/010001: 3 + 2, of BETA/010001: 3, of BETA/030003: 1.
    std::vector<int> perLine;
    for (const auto& page : r.pages) {
        std::map<long, int> lines;
        for (const auto& item : page.items)
            if (auto* ti = std::get_if<TextItem>(&item); ti && ti->text.rfind("35120000", 0) == 0)
                lines[std::lround(ti->y)]++;
        for (auto& [y, n] : lines) perLine.push_back(n);
    }
    // 010001: BETA (2077396) 3, ALFA 3 + 2; 020002: ALFA 1; 030003: BETA 1.
    EXPECT_EQ(perLine, (std::vector<int>{3, 3, 2, 1, 1}));
}

TEST_F(Criticism, CurrentTablesForTheOpenUnconcludedMonth) {
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
    s.exec("insert into TB_ERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, ER_COD) "
           "values (:g, 1, '201202', '3512000099999', '2077485', 0, '030003')",
           {{"g", kSP}});
    Selection sel;
    sel.cmpt = "201202";
    auto t = report("LAIH03R", sel).allTexts();
    EXPECT_EQ(count(t, "(030003) IDADE INVALIDA"), 1);
    // Concluded: the history tables, which hold nothing for that month.
    s.exec("update TB_PR set PR_CONCLUIDO = 'S' where PR_CMPT = '201202'");
    EXPECT_TRUE(std::holds_alternative<EmptyResult>(run("LAIH03R", sel)));
}

} // namespace
