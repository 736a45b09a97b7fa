// "Acompanhamento de Cirurgias Cardiacas Pediatricas" on a small consolidated database with
// known messages: each message counts in its month and column, codes and types outside the four
// columns count nowhere, a message kept in both table sets counts once, two managers holding one
// CNES each keep their own line, and the chosen competência changes only the header.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih36/cirurgias_cardiacas.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zav;
using namespace zav::reports;
using test::lines::Aih;

const std::string kSP = "M355030000";
const std::string kE = "E355030000";
const std::string kMun = "355030", kOutroMun = "350950";
// ALFA and BETA have averages in the restrictions the release installs; the interior hospital
// has none.
const std::string kAlfa = "2077485", kBeta = "2077396", kInterior = "2000001";

using Linha = std::vector<std::string>;

class CirurgiasCardiacas : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        for (const char* m : {"201011", "201012", "201101", "201102", "201103", "201104", "201201"})
            s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'S', '1')",
                   {{"c", std::string(m)}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kBeta, "HOSPITAL BETA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSP ESTADUAL ALFA", kMun);
        test::lines::hospital(s, kE, kInterior, "HOSPITAL DO INTERIOR", kOutroMun);

        // The municipal manager's ALFA: one message per column in November 2010, one of no
        // column (financing "05"), another code and another message type (neither read).
        msg(aih(kSP, 1, "201011", kAlfa, kMun, "06"), "000003");
        msg(aih(kSP, 2, "201011", kAlfa, kMun, "04"), "000003");
        msg(aih(kSP, 3, "201011", kAlfa, kMun, "06", "040049"), "000002");
        msg(aih(kSP, 4, "201011", kAlfa, kMun, "04", "040050"), "000002");
        msg(aih(kSP, 5, "201011", kAlfa, kMun, "05"), "000003");
        msg(aih(kSP, 6, "201011", kAlfa, kMun, "06"), "000001");
        msg(aih(kSP, 7, "201011", kAlfa, kMun, "06"), "000003", "3");
        // April 2011, the same message in the current and the history tables.
        const Aih abril = aih(kSP, 1, "201104", kAlfa, kMun, "06");
        msg(abril, "000003");
        test::lines::aih(s, abril, false);
        msg(abril, "000003", "4", 0, false);
        // A month after the six.
        msg(aih(kSP, 1, "201201", kAlfa, kMun, "06"), "000003");
        // BETA: one AIH with the message on two of its lines counts once.
        const Aih beta = aih(kSP, 1, "201012", kBeta, kMun, "06", "040049");
        msg(beta, "000002", "4", 1);
        msg(beta, "000002", "4", 2);
        // The state manager: its own ALFA and a hospital in another municipality.
        msg(aih(kE, 1, "201011", kAlfa, kMun, "06"), "000003");
        msg(aih(kE, 1, "201102", kInterior, kOutroMun, "04"), "000003");
        msg(aih(kE, 2, "201103", kInterior, kOutroMun, "04"), "000003");
    }

    Aih aih(const std::string& g, std::int64_t seq, const std::string& cmpt, const std::string& cnes,
            const std::string& mun, const std::string& fin, const std::string& faec = "000000") {
        const std::string n = std::to_string(100000 + seq);
        Aih a{g, seq, cmpt, "35" + cmpt.substr(2, 2) + "1" + cmpt.substr(4) + n, cnes, mun, "0406010013", "0", fin, faec};
        test::lines::aih(s, a);
        return a;
    }

    void msg(const Aih& a, const std::string& cod, const std::string& tipo = "4", std::int64_t indx = 0,
             bool historico = true) {
        s.exec(std::string("insert into ") + (historico ? "TB_HAIH_MSG" : "TB_AIH_MSG") +
                   " (AMS_OE_GESTOR, AMS_TIPO_MSG, AMS_NUM_AIH, AMS_CNES, AMS_CMPT, AMS_SEQ_PRINC, AMS_PA_INDX, "
                   "AMS_COD, AMS_NO_ARQ_REMESSA) values (:g, :t, :n, :h, :c, :s, :i, :cod, 'R')",
               {{"g", a.gestor}, {"t", tipo}, {"n", a.num}, {"h", a.cnes}, {"c", a.cmpt}, {"s", a.seq},
                {"i", indx}, {"cod", cod}});
    }

    RunResult run(Selection sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "Acompanhamento de Cirurgias Cardiacas Pediatricas";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport("LAIH36", ctx);
    }

    // The establishment, municipality and manager lines, in print order.
    std::vector<Linha> linhas(Selection sel) {
        const auto r = run(sel);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<Linha> out;
        if (const auto* pr = std::get_if<PreparedReport>(&r))
            for (const auto& l : test::lines::linesOf(*pr))
                if (l.texts.size() >= 25 && l.texts.front().rfind("MUNICIPIO", 0) != 0) out.push_back(l.texts);
        return out;
    }
};

// A printed line: its first texts, then the 24 counts with the given cells (month 1-6, column
// 1-4) set.
Linha linha(Linha inicio, const std::map<std::pair<int, int>, int>& celulas) {
    for (int m = 1; m <= 6; ++m)
        for (int c = 1; c <= 4; ++c) {
            const auto it = celulas.find({m, c});
            inicio.push_back(std::to_string(it == celulas.end() ? 0 : it->second));
        }
    return inicio;
}

Selection selecao(const std::string& cmpt, const std::string& g = {}, const std::string& m = {},
                  const std::string& h = {}) {
    Selection s;
    s.cmpt = cmpt;
    if (!g.empty()) s.gestor = {g, true};
    if (!m.empty()) s.municipio = {m, true};
    if (!h.empty()) s.hospital = {h, true};
    return s;
}

TEST_F(CirurgiasCardiacas, CountsPerMonthAndColumnWithTotals) {
    const std::vector<Linha> esperadas = {
        // The state manager: the interior municipality first, without an average.
        linha({kInterior + " - HOSPITAL DO INTERIOR", "*****"}, {{{4, 2}, 1}, {{5, 2}, 1}}),
        linha({"Total do Municipio"}, {{{4, 2}, 1}, {{5, 2}, 1}}),
        linha({kAlfa + " - HOSP ESTADUAL ALFA", "000003"}, {{{1, 1}, 1}}),
        linha({"Total do Municipio"}, {{{1, 1}, 1}}),
        linha({"Total do Gestor"}, {{{1, 1}, 1}, {{4, 2}, 1}, {{5, 2}, 1}}),
        // The municipal manager.
        linha({kBeta + " - HOSPITAL BETA", "000010"}, {{{2, 3}, 1}}),
        linha({kAlfa + " - HOSPITAL ALFA", "000003"}, {{{1, 1}, 1}, {{1, 2}, 1}, {{1, 3}, 1}, {{1, 4}, 1}, {{6, 1}, 1}}),
        linha({"Total do Municipio"}, {{{1, 1}, 1}, {{1, 2}, 1}, {{1, 3}, 1}, {{1, 4}, 1}, {{2, 3}, 1}, {{6, 1}, 1}}),
        linha({"Total do Gestor"}, {{{1, 1}, 1}, {{1, 2}, 1}, {{1, 3}, 1}, {{1, 4}, 1}, {{2, 3}, 1}, {{6, 1}, 1}}),
    };
    EXPECT_EQ(linhas(selecao("201104")), esperadas);

    const auto pr = std::get<PreparedReport>(run(selecao("201104")));
    ASSERT_EQ(pr.pages.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        const auto t = pr.texts(p);
        for (const std::string x : {"NOVEMBRO 2010", "MARÇO 2011", "ABRIL 2011", "Competência: 04/2011", "CNES",
                                    "MÉDIA", "Card.", "Outros"})
            EXPECT_NE(std::find(t.begin(), t.end(), x), t.end()) << p << " " << x;
        // The notes on every page.
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& x) { return x.rfind("Notas: ", 0) == 0; }),
                  1);
        EXPECT_EQ(std::count_if(t.begin(), t.end(),
                                [](const std::string& x) { return x.rfind("Excede a Média - FAEC Outros", 0) == 0; }),
                  1);
    }
}

TEST_F(CirurgiasCardiacas, SelectionsNarrowAndTheCompetenciaOnlyNamesTheHeader) {
    const struct {
        const char* nome;
        Selection sel;
        std::vector<Linha> esperadas;
    } cases[] = {
        {"estadual, interior", selecao("201011", kE, kOutroMun),
         {linha({kInterior + " - HOSPITAL DO INTERIOR", "*****"}, {{{4, 2}, 1}, {{5, 2}, 1}}),
          linha({"Total do Municipio"}, {{{4, 2}, 1}, {{5, 2}, 1}}),
          linha({"Total do Gestor"}, {{{4, 2}, 1}, {{5, 2}, 1}})}},
        {"municipal, BETA", selecao("201201", kSP, kMun, kBeta),
         {linha({kBeta + " - HOSPITAL BETA", "000010"}, {{{2, 3}, 1}}),
          linha({"Total do Municipio"}, {{{2, 3}, 1}}),
          linha({"Total do Gestor"}, {{{2, 3}, 1}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas(c.sel), c.esperadas);
    }
    // Another competência in the list: the same lines.
    EXPECT_EQ(linhas(selecao("201011")), linhas(selecao("201201")));
}

// A window keeps one definition for all its runs: a second run prints what a fresh one does.
TEST_F(CirurgiasCardiacas, OneDefinitionRunAgain) {
    const auto def = findDefinition("LAIH36");
    auto textos = [&](const Selection& sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "Acompanhamento de Cirurgias Cardiacas Pediatricas";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return std::get<PreparedReport>(runReport(*def, ctx)).allTexts();
    };
    const auto todos = textos(selecao("201104"));
    const auto estadual = textos(selecao("201104", kE));
    EXPECT_EQ(textos(selecao("201104")), todos);
    EXPECT_EQ(std::get<PreparedReport>(run(selecao("201104", kE))).allTexts(), estadual);
}

TEST_F(CirurgiasCardiacas, NoMessageIsTheEmptyAnswer) {
    const Selection cases[] = {selecao("201104", kE, kMun, kBeta), selecao("201104", kSP, kOutroMun)};
    for (const auto& sel : cases) {
        SCOPED_TRACE(sel.gestor.code + " " + sel.municipio.code);
        const auto r = run(sel);
        ASSERT_TRUE(std::holds_alternative<EmptyResult>(r));
        EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há Registros para o relatorio.");
        EXPECT_TRUE(std::get<EmptyResult>(r).box);
    }
}

} // namespace
