// "AIHs de Cirurgia Eletiva" on a small consolidated database with known elective AIHs: the
// fifth character of the number decides, two sequences of one number make one line, a number
// shared by two managers stays each manager's, rejected AIHs and other months never count, and
// the open month reads the current tables.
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

const std::string kSP = "M355030000";
const std::string kE = "E355030000";
const std::string kMun = "355030", kOutroMun = "350950";
const std::string kAlfa = "2077485", kBeta = "2077396", kInterior = "2000001";
const std::string kColecisto = "0407010010", kArtro = "0408050012";

using Linha = std::vector<std::string>;

class CirurgiaEletiva : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kBeta, "HOSPITAL BETA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        test::lines::hospital(s, kE, kInterior, "HOSPITAL DO INTERIOR", kOutroMun);
        // The procedure's name changed at the start of 2012.
        procedimento(kColecisto, "COLECISTECTOMIA ANTIGA", "200801", "201112");
        procedimento(kColecisto, "COLECISTECTOMIA", "201201", "999999");
        procedimento(kArtro, "ARTROPLASTIA TOTAL", "200801", "999999");

        // 201201, concluded.
        add({kSP, 1, "201201", "3512500000001", kAlfa, kMun, kColecisto}, {100.00, 50.25});
        add({kSP, 2, "201201", "3512500000001", kAlfa, kMun, kColecisto}, {10.00});  // same number
        add({kSP, 3, "201201", "3512100000003", kAlfa, kMun, kColecisto}, {999.00});  // not elective
        add({kSP, 4, "201201", "3515100000004", kAlfa, kMun, kColecisto}, {888.00});  // "5" fourth
        add({kSP, 5, "201201", "3512500000005", kAlfa, kMun, kColecisto, "1"}, {777.00});  // rejected
        add({kSP, 6, "201201", "3512500000006", kBeta, kMun, kArtro}, {200.00});
        add({kE, 1, "201201", "3512500000001", kAlfa, kMun, kColecisto}, {30.00});  // the other manager's
        add({kE, 2, "201201", "3512500000002", kInterior, kOutroMun, kColecisto}, {1234.56, 1000.00});
        // Another month in the history tables.
        add({kSP, 1, "201202", "3512500000099", kAlfa, kMun, kColecisto}, {5000.00});
        // The open month in the current tables.
        add({kSP, 1, "201202", "3512500000201", kAlfa, kMun, kArtro}, {42.00}, false);
        // A month without an elective AIH.
        add({kSP, 1, "201203", "3512100000301", kAlfa, kMun, kColecisto}, {1.00});
    }

    void procedimento(const std::string& cod, const std::string& nome, const char* ini, const char* fim) {
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, :n, :i, :f)",
               {{"c", cod}, {"n", nome}, {"i", std::string(ini)}, {"f", std::string(fim)}});
    }

    void add(const Aih& a, const std::vector<double>& valores, bool historico = true) {
        test::lines::aih(s, a, historico);
        std::int64_t i = 0;
        for (double v : valores) test::lines::linha(s, a, ++i, v, historico);
    }

    RunResult run(Selection sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "AIHs de Cirurgia Eletiva";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport("LAIH23", ctx);
    }

    // The printed lines that are AIHs or totals, in print order.
    std::vector<Linha> linhas(Selection sel) {
        const auto r = run(sel);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<Linha> out;
        if (const auto* pr = std::get_if<PreparedReport>(&r))
            for (const auto& l : test::lines::linesOf(*pr)) {
                const std::string& t = l.texts.front();
                if ((t.size() == 13 && t.rfind("35", 0) == 0) || t.rfind("Total do", 0) == 0) out.push_back(l.texts);
            }
        return out;
    }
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

// The whole month: every elective line under its manager, municipality and CNES, each level's
// total the sum of the lines under it.
TEST_F(CirurgiaEletiva, LinesAndTotalsOfTheMonth) {
    const std::vector<Linha> esperadas = {
        // The state manager: the interior municipality first.
        {"3512500000002", kColecisto, "COLECISTECTOMIA", "2.234,56"},
        {"Total do CNES", "2.234,56"},
        {"Total do Municipio", "2.234,56"},
        {"3512500000001", kColecisto, "COLECISTECTOMIA", "30,00"},
        {"Total do CNES", "30,00"},
        {"Total do Municipio", "30,00"},
        {"Total do Gestor", "2.264,56"},
        // The municipal manager: BETA, then ALFA with both sequences of one number on one line.
        {"3512500000006", kArtro, "ARTROPLASTIA TOTAL", "200,00"},
        {"Total do CNES", "200,00"},
        {"3512500000001", kColecisto, "COLECISTECTOMIA", "160,25"},
        {"Total do CNES", "160,25"},
        {"Total do Municipio", "360,25"},
        {"Total do Gestor", "360,25"},
    };
    EXPECT_EQ(linhas(selecao("201201")), esperadas);

    const auto pr = std::get<PreparedReport>(run(selecao("201201")));
    ASSERT_EQ(pr.pages.size(), 2u);
    const auto p2 = pr.texts(1);
    for (const std::string& t : {"GESTOR : " + kSP + " - SMS SAO PAULO", std::string("Municipio: São Paulo"),
                                std::string("CNES:"), kAlfa, std::string("HOSPITAL ALFA"), std::string("AIH"),
                                std::string("Procedimento"), std::string("Descrição"), std::string("Valor")})
        EXPECT_NE(std::find(p2.begin(), p2.end(), t), p2.end()) << t;
    // The state manager's CNES ALFA carries its own registration's name.
    const auto p1 = pr.texts(0);
    EXPECT_NE(std::find(p1.begin(), p1.end(), "HOSPITAL ESTADUAL ALFA"), p1.end());
}

TEST_F(CirurgiaEletiva, SelectionsAndTables) {
    const struct {
        const char* nome;
        Selection sel;
        std::vector<Linha> esperadas;
    } cases[] = {
        {"estadual, interior", selecao("201201", kE, kOutroMun),
         {{"3512500000002", kColecisto, "COLECISTECTOMIA", "2.234,56"},
          {"Total do CNES", "2.234,56"},
          {"Total do Municipio", "2.234,56"},
          {"Total do Gestor", "2.234,56"}}},
        {"municipal, ALFA", selecao("201201", kSP, kMun, kAlfa),
         {{"3512500000001", kColecisto, "COLECISTECTOMIA", "160,25"},
          {"Total do CNES", "160,25"},
          {"Total do Municipio", "160,25"},
          {"Total do Gestor", "160,25"}}},
        // The open month: only the current tables, and the procedure's name of the month.
        {"mes aberto", selecao("201202"),
         {{"3512500000201", kArtro, "ARTROPLASTIA TOTAL", "42,00"},
          {"Total do CNES", "42,00"},
          {"Total do Municipio", "42,00"},
          {"Total do Gestor", "42,00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas(c.sel), c.esperadas);
    }
}

TEST_F(CirurgiaEletiva, NoElectiveAihIsTheEmptyAnswer) {
    const Selection cases[] = {selecao("201203"), selecao("201201", kE, kMun, kBeta), selecao("201105")};
    for (const auto& sel : cases) {
        SCOPED_TRACE(sel.cmpt + " " + sel.hospital.code);
        const auto r = run(sel);
        ASSERT_TRUE(std::holds_alternative<EmptyResult>(r));
        EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há valores.");
        EXPECT_TRUE(std::get<EmptyResult>(r).box);
    }
}

} // namespace
