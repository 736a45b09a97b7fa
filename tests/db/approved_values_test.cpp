// The approved-values reports on a small month with known figures (support/approved_fixture):
// every printed figure in its column, for the cases that matter: two managers holding the same
// CNES, a hospital registered twice, a class with no column, a hospital not registered, AIHs with
// complexities without a column, rejected AIHs, a value line of another month.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih30/valores_por_classe.hpp"
#include "reports/registry.hpp"
#include "support/approved_fixture.hpp"
#include "support/db_fixture.hpp"
#include "support/printed_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using namespace zav;
using namespace zav::reports;
namespace a = zav::test::approved;

class Approved : public test::FullDatabaseTest {
protected:
    void SetUp() override { a::fill(s); }

    RunResult run(const std::string& code, Selection sel = {}) {
        if (sel.cmpt.empty()) sel.cmpt = a::kCmpt;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.caption = code;
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(code, ctx);
    }
    std::vector<std::string> lines(const std::string& code, const std::string& heads, Selection sel = {}) {
        const auto r = run(code, sel);
        if (!std::holds_alternative<PreparedReport>(r)) {
            ADD_FAILURE() << code << ": " << std::get<EmptyResult>(r).message;
            return {};
        }
        return test::printedLines(std::get<PreparedReport>(r), heads);
    }
};

// The lines with a figure in a column.
std::vector<std::string> figures(const std::vector<std::string>& lines) {
    static const std::regex figure(R"(\d:[-\d.]+,\d\d|\d:R\$ )");
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [](const std::string& l) { return std::regex_search(l, figure); });
    return out;
}

int count(const std::vector<std::string>& v, const std::string& t) {
    return static_cast<int>(std::count(v.begin(), v.end(), t));
}

const std::string kHeads1 = "Serviço Hospitalar | Serviço Profissional";
const std::string kHeads2 = "Direto | Direto | Rateado";
const std::string kHeads3 = "0:Próprio | 1:Terceiro | 2:Próprio | 3:Terceiro | 4:Próprio | 5:Terceiro | 6:Total";

// By group, subgroup and form: the whole body. Each manager's hospital of the shared CNES in its
// own municipality; the hospital registered twice once; the apportioned hospital line only in its
// line's total; the unregistered hospital under municipality "000000"; the next month nowhere.
TEST_F(Approved, PorGrupoSubgrupoEForma) {
    const std::string forma = "Forma de Organização: | " + kHeads3;
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "Município : Campinas",
        "CNES : 2000001 - HOSPITAL ESTADUAL UM",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 4:60,00 | 6:60,00",
        "Total do Subgrupo | 4:60,00 | 6:60,00",
        "Total do Grupo | 4:60,00 | 6:60,00",
        "Total do CNES | 4:60,00 | 6:60,00",
        "Total do Município | 4:60,00 | 6:60,00",
        "Total do Gestor | 4:60,00 | 6:60,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "Município : ** NAO ENCONTRADO **",
        "CNES : 2999999 - ** NAO ENCONTRADO **",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 2:5,00 | 6:5,00",
        "Total do Subgrupo | 2:5,00 | 6:5,00",
        "Total do Grupo | 2:5,00 | 6:5,00",
        "Total do CNES | 2:5,00 | 6:5,00",
        "Total do Município | 2:5,00 | 6:5,00",
        "Município : São Paulo",
        "CNES : 2000001 - HOSPITAL MUNICIPAL UM",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 0:150,15 | 3:20,00 | 6:177,15",
        "Total do Subgrupo | 0:150,15 | 3:20,00 | 6:170,15",
        "Total do Grupo | 0:150,15 | 3:20,00 | 6:170,15",
        "Grupo: 04 - PROCEDIMENTOS CIRURGICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - PEQUENAS CIRURGIAS",
        "02 - CIRURGIA DE PELE | 5:30,00 | 6:30,00",
        "Total do Subgrupo | 5:30,00 | 6:30,00",
        "Total do Grupo | 5:30,00 | 6:30,00",
        "Total do CNES | 0:150,15 | 3:20,00 | 5:30,00 | 6:200,15",
        "CNES : 2000002 - HOSPITAL DOIS",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 1:40,00 | 6:40,00",
        "Total do Subgrupo | 1:40,00 | 6:40,00",
        "Total do Grupo | 1:40,00 | 6:40,00",
        "Total do CNES | 1:40,00 | 6:40,00",
        "Total do Município | 0:150,15 | 1:40,00 | 3:20,00 | 5:30,00 | 6:240,15",
        "Total do Gestor | 0:150,15 | 1:40,00 | 2:5,00 | 3:20,00 | 5:30,00 | 6:245,15",
    };
    EXPECT_EQ(lines("LAIH30", "Forma de Organização:"), esperado);

    // A new page per manager, landscape.
    const auto r = std::get<PreparedReport>(run("LAIH30"));
    EXPECT_EQ(r.setup.orientation, Orientation::Landscape);
    ASSERT_GE(r.pages.size(), 2u);
    EXPECT_EQ(count(r.texts(0), "Gestor : M355030000 - SMS SAO PAULO"), 0);
    EXPECT_EQ(count(r.texts(1), "Gestor : M355030000 - SMS SAO PAULO"), 1);
}

// By complexity and financing: the line is the FAEC type, or the financing when it has none;
// "Tipo do FAEC" heads the lines of FAEC only; the manager's figures are those of the groups.
TEST_F(Approved, PorComplexidadeEFinanciamento) {
    const auto todas = lines("LAIH31", "Total");
    const std::vector<std::string> esperado = {
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 4:60,00 | 6:60,00",
        "Total do Financiamento | 4:60,00 | 6:60,00",
        "Total da Complexidade | 4:60,00 | 6:60,00",
        "Total do CNES | 4:60,00 | 6:60,00",
        "Total do Município | 4:60,00 | 6:60,00",
        "Total do Gestor | 4:60,00 | 6:60,00",
        "ATENCAO BASICA (PAB) | 2:5,00 | 6:5,00",
        "Total do Financiamento | 2:5,00 | 6:5,00",
        "Total da Complexidade | 2:5,00 | 6:5,00",
        "Total do CNES | 2:5,00 | 6:5,00",
        "Total do Município | 2:5,00 | 6:5,00",
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 0:150,15 | 3:20,00 | 6:177,15",
        "Total do Financiamento | 0:150,15 | 3:20,00 | 6:170,15",
        "Total da Complexidade | 0:150,15 | 3:20,00 | 6:170,15",
        "CIRURGIAS ELETIVAS | 5:30,00 | 6:30,00",
        "Total do Financiamento | 5:30,00 | 6:30,00",
        "Total da Complexidade | 5:30,00 | 6:30,00",
        "Total do CNES | 0:150,15 | 3:20,00 | 5:30,00 | 6:200,15",
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 1:40,00 | 6:40,00",
        "Total do Financiamento | 1:40,00 | 6:40,00",
        "Total da Complexidade | 1:40,00 | 6:40,00",
        "Total do CNES | 1:40,00 | 6:40,00",
        "Total do Município | 0:150,15 | 1:40,00 | 3:20,00 | 5:30,00 | 6:240,15",
        "Total do Gestor | 0:150,15 | 1:40,00 | 2:5,00 | 3:20,00 | 5:30,00 | 6:245,15",
    };
    EXPECT_EQ(figures(todas), esperado);
    EXPECT_EQ(count(todas, "Tipo do FAEC | " + kHeads3), 1);
    EXPECT_EQ(count(todas, kHeads3), 4);  // the other financings head their first column with nothing
    EXPECT_EQ(count(todas, "Complexidade: ALTA COMPLEXIDADE"), 1);
    EXPECT_EQ(count(todas, "Financiamento: FUNDO DE ACOES ESTRATEGICAS E COMPENSACOES (FAEC)"), 1);
    EXPECT_EQ(count(todas, "Financiamento: MEDIA E ALTA COMPLEXIDADE (MAC)"), 3);
}

// The summary by complexity: every value line of the manager (any class, any hospital) without
// and with contract; the manager's three financings.
TEST_F(Approved, ResumoPorComplexidadeEFinanciamento) {
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "MEDIA COMPLEXIDADE | 0:SEM CONTRATO | 1:COM CONTRATO",
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 0:R$ 60,00 | 1:R$ 0,00",
        "Total | 0:R$ 60,00 | 1:R$ 0,00",
        "Total Gestor",
        "Atenção Básica (PAB) | 0:R$ 0,00 | 1:R$ 0,00",
        "FAEC | 0:R$ 0,00 | 1:R$ 0,00",
        "Média e Alta Complexidade (MAC) | 0:R$ 60,00 | 1:R$ 0,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "MEDIA COMPLEXIDADE | 0:SEM CONTRATO | 1:COM CONTRATO",
        "ATENCAO BASICA (PAB) | 0:R$ 5,00 | 1:R$ 0,00",
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 0:R$ 197,15 | 1:R$ 20,00",
        "Total | 0:R$ 202,15 | 1:R$ 20,00",
        "ALTA COMPLEXIDADE | 0:SEM CONTRATO | 1:COM CONTRATO",
        "FAEC - CIRURGIAS ELETIVAS | 0:R$ 30,00 | 1:R$ 0,00",
        "Total | 0:R$ 30,00 | 1:R$ 0,00",
        "Total Gestor",
        "Atenção Básica (PAB) | 0:R$ 5,00 | 1:R$ 0,00",
        "FAEC | 0:R$ 30,00 | 1:R$ 0,00",
        "Média e Alta Complexidade (MAC) | 0:R$ 197,15 | 1:R$ 20,00",
    };
    EXPECT_EQ(lines("LAIH35", "SEM CONTRATO"), esperado);
    // The manager chosen; a municipality or hospital does not narrow it.
    Selection sel;
    sel.gestor = {a::kEstadual, true};
    sel.municipio = {"355030", true};
    sel.hospital = {a::kCnesDois, true};
    EXPECT_EQ(lines("LAIH35", "SEM CONTRATO", sel),
              std::vector<std::string>(esperado.begin(), esperado.begin() + 8));
}

// Approved AIHs: one line per AIH with its whole value, complexity cells only for medium, high and
// not applicable; rejected AIHs out; the AIHs of a hospital not registered for its manager under
// "** NAO ENCONTRADO **"; footers print zeros.
TEST_F(Approved, DemonstrativoDeAihsAprovadas) {
    const std::string heads = "AIH | 0:VALOR | 1:Média | 2:Alta | 3:Não se Aplica | 4:MAC/OUTROS | 5:FAEC";
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "Município : Campinas",
        "CNES : 2000001 - HOSPITAL ESTADUAL UM",
        "COMPLEXIDADE | FINANCIAMENTO",
        heads,
        "3512000000001 | 0:60,00 | 1:60,00 | 4:60,00",
        "TOTAL DO CNES | 0:60,00 | 1:60,00 | 2:0,00 | 3:0,00 | 4:60,00 | 5:0,00",
        "TOTAL DO MUNICÍPIO | 0:60,00 | 1:60,00 | 2:0,00 | 3:0,00 | 4:60,00 | 5:0,00",
        "TOTAL DO GESTOR | 0:60,00 | 1:60,00 | 2:0,00 | 3:0,00 | 4:60,00 | 5:0,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "Município : ** NAO ENCONTRADO **",
        "CNES : 2999999 - ** NAO ENCONTRADO **",
        "COMPLEXIDADE | FINANCIAMENTO",
        heads,
        "3512000000005 | 0:70,00 | 1:70,00 | 4:70,00",
        "TOTAL DO CNES | 0:70,00 | 1:70,00 | 2:0,00 | 3:0,00 | 4:70,00 | 5:0,00",
        "TOTAL DO MUNICÍPIO | 0:70,00 | 1:70,00 | 2:0,00 | 3:0,00 | 4:70,00 | 5:0,00",
        "Município : São Paulo",
        "CNES : 2000001 - HOSPITAL MUNICIPAL UM",
        "COMPLEXIDADE | FINANCIAMENTO",
        heads,
        "3512000000001 | 0:160,00 | 1:100,00 | 2:50,00 | 4:110,00 | 5:50,00",
        "3512000000002 | 0:25,00 | 4:25,00",
        "TOTAL DO CNES | 0:185,00 | 1:100,00 | 2:50,00 | 3:0,00 | 4:135,00 | 5:50,00",
        "CNES : 2000002 - HOSPITAL DOIS",
        "COMPLEXIDADE | FINANCIAMENTO",
        heads,
        "3512000000004 | 0:8,00 | 3:8,00 | 4:8,00",
        "TOTAL DO CNES | 0:8,00 | 1:0,00 | 2:0,00 | 3:8,00 | 4:8,00 | 5:0,00",
        "TOTAL DO MUNICÍPIO | 0:193,00 | 1:100,00 | 2:50,00 | 3:8,00 | 4:143,00 | 5:50,00",
        "TOTAL DO GESTOR | 0:263,00 | 1:170,00 | 2:50,00 | 3:8,00 | 4:213,00 | 5:50,00",
    };
    EXPECT_EQ(lines("LAIH32", "Média"), esperado);
}

// Summary by hospital: presented and approved AIHs and values of registered hospitals and, under
// municipality "000000", of hospitals not registered for their manager; the rejection
// percentage; the four value columns take the six classes, the apportioned hospital line none.
TEST_F(Approved, ResumoPorCnes) {
    const std::string heads1 = "2:% | Serviço Hospitalar | Serviço Profissional";
    const std::string heads2 = "CNES | 0:Apres | 1:Aprov | 2:rejeição | 3:Próprio | 4:Terceiro | 5:Próprio | 6:Terceiro | 7:TOTAL";
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "Município : ** NAO ENCONTRADO **",
        heads1, heads2,
        "2000002 - ** NAO ENCONTRADO ** | 0:1 | 1:0 | 2:100,00",
        "Total do Município | 0:1 | 1:0 | 2:100,00",
        "Município : Campinas",
        heads1, heads2,
        "2000001 - HOSPITAL ESTADUAL UM | 0:1 | 1:1 | 2:0,00 | 5:60,00 | 7:60,00",
        "Total do Município | 0:1 | 1:1 | 2:0,00 | 5:60,00 | 7:60,00",
        "Total do Gestor | 0:2 | 1:1 | 2:50,00 | 5:60,00 | 7:60,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "Município : ** NAO ENCONTRADO **",
        heads1, heads2,
        "2999999 - ** NAO ENCONTRADO ** | 0:2 | 1:1 | 2:50,00 | 5:5,00 | 7:5,00",
        "Total do Município | 0:2 | 1:1 | 2:50,00 | 5:5,00 | 7:5,00",
        "Município : São Paulo",
        heads1, heads2,
        "2000001 - HOSPITAL MUNICIPAL UM | 0:3 | 1:2 | 2:33,33 | 3:150,15 | 6:50,00 | 7:200,15",
        "2000002 - HOSPITAL DOIS | 0:1 | 1:1 | 2:0,00 | 4:40,00 | 7:40,00",
        "Total do Município | 0:4 | 1:3 | 2:25,00 | 3:150,15 | 4:40,00 | 6:50,00 | 7:240,15",
        "Total do Gestor | 0:6 | 1:4 | 2:33,33 | 3:150,15 | 4:40,00 | 5:5,00 | 6:50,00 | 7:245,15",
    };
    EXPECT_EQ(lines("LAIH33", "Apres"), esperado);
}

// The layout without the "Total" column, as another source of classed values prints it: no
// "Total" head or figure, and a line none of whose classes has a column does not print.
TEST_F(Approved, LayoutWithoutTheTotalColumn) {
    laih30::Fonte f;
    f.code = "LAIH30";
    f.query = laih30::definicao(laih30::Classificacao::GrupoSubgrupoForma).query;
    f.prefixo = "LA_";
    f.colunaTotal = false;
    auto d = laih30::valoresPorClasse(laih30::Classificacao::GrupoSubgrupoForma, f);
    // The municipal manager's shared CNES, its apportioned hospital line (no column) and its
    // FAEC line only.
    const laih30::Classe classe("LA_");
    d.accept = [classe](const Row& r, const RunContext&, Nivel) {
        return r.trimmed("LA_CNES") == a::kCnesComum && r.trimmed("LA_OE_GESTOR") == a::kMunicipal &&
               (classe(r) == "121" || classe(r) == "222");
    };
    RunContext ctx{s};
    ctx.selection.cmpt = a::kCmpt;
    ctx.caption = "LAIH30";
    const auto r = runReport(d, ctx);
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const auto impresso = test::printedLines(std::get<PreparedReport>(r), "Forma de Organização:");
    // The hidden line's subgroup and group close with no figure.
    EXPECT_EQ(count(impresso, "Total do Subgrupo"), 1);
    EXPECT_EQ(count(impresso, "Total do Grupo"), 1);
    EXPECT_EQ(figures(impresso), (std::vector<std::string>{
                                     "02 - CIRURGIA DE PELE | 5:30,00",
                                     "Total do Subgrupo | 5:30,00",
                                     "Total do Grupo | 5:30,00",
                                     "Total do CNES | 5:30,00",
                                     "Total do Município | 5:30,00",
                                     "Total do Gestor | 5:30,00",
                                 }));
    EXPECT_EQ(count(impresso, "Forma de Organização: | 0:Próprio | 1:Terceiro | 2:Próprio | 3:Terceiro | 4:Próprio | "
                              "5:Terceiro"),
              2);
    EXPECT_EQ(std::count_if(impresso.begin(), impresso.end(),
                            [](const std::string& l) { return l.find("01 - CONSULTAS MEDICAS") != std::string::npos; }),
              0);
}

// The selection, as the chain of lists gives it: the manager's figures in each report.
TEST_F(Approved, SelectionNarrowsEveryReport) {
    struct Caso {
        const char* name;
        std::string gestor, mun, cnes;
        // "Total do Gestor" of LAIH30/LAIH31, "TOTAL DO GESTOR" of LAIH32 and "Total do Gestor"
        // of LAIH33, one per manager printed, in order; empty: no row.
        std::vector<std::string> porClasse, aihs, porCnes;
    } casos[] = {
        {"hospital sem gestor: todos", "", "355030", a::kCnesDois,
         {"Total do Gestor | 4:60,00 | 6:60,00",
          "Total do Gestor | 0:150,15 | 1:40,00 | 2:5,00 | 3:20,00 | 5:30,00 | 6:245,15"},
         {"TOTAL DO GESTOR | 0:60,00 | 1:60,00 | 2:0,00 | 3:0,00 | 4:60,00 | 5:0,00",
          "TOTAL DO GESTOR | 0:263,00 | 1:170,00 | 2:50,00 | 3:8,00 | 4:213,00 | 5:50,00"},
         {"Total do Gestor | 0:2 | 1:1 | 2:50,00 | 5:60,00 | 7:60,00",
          "Total do Gestor | 0:6 | 1:4 | 2:33,33 | 3:150,15 | 4:40,00 | 5:5,00 | 6:50,00 | 7:245,15"}},
        {"gestor municipal e municipio", a::kMunicipal, "355030", "",
         {"Total do Gestor | 0:150,15 | 1:40,00 | 3:20,00 | 5:30,00 | 6:240,15"},
         {"TOTAL DO GESTOR | 0:193,00 | 1:100,00 | 2:50,00 | 3:8,00 | 4:143,00 | 5:50,00"},
         {"Total do Gestor | 0:4 | 1:3 | 2:25,00 | 3:150,15 | 4:40,00 | 6:50,00 | 7:240,15"}},
        {"gestor municipal, hospital registrado duas vezes", a::kMunicipal, "355030", a::kCnesDois,
         {"Total do Gestor | 1:40,00 | 6:40,00"},
         {"TOTAL DO GESTOR | 0:8,00 | 1:0,00 | 2:0,00 | 3:8,00 | 4:8,00 | 5:0,00"},
         {"Total do Gestor | 0:1 | 1:1 | 2:0,00 | 4:40,00 | 7:40,00"}},
        {"gestor estadual, CNES comum", a::kEstadual, "350950", a::kCnesComum,
         {"Total do Gestor | 4:60,00 | 6:60,00"},
         {"TOTAL DO GESTOR | 0:60,00 | 1:60,00 | 2:0,00 | 3:0,00 | 4:60,00 | 5:0,00"},
         {"Total do Gestor | 0:1 | 1:1 | 2:0,00 | 5:60,00 | 7:60,00"}},
        {"gestor estadual no municipio do municipal", a::kEstadual, "355030", "", {}, {}, {}},
    };
    auto gestores = [](const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        Selection sel;
        if (!c.gestor.empty()) sel.gestor = {c.gestor, true};
        if (!c.mun.empty()) sel.municipio = {c.mun, true};
        if (!c.cnes.empty()) sel.hospital = {c.cnes, true};
        if (c.porClasse.empty()) {
            for (const char* code : {"LAIH30", "LAIH31", "LAIH32", "LAIH33"}) {
                const auto r = run(code, sel);
                ASSERT_TRUE(std::holds_alternative<EmptyResult>(r)) << code;
                EXPECT_EQ(std::get<EmptyResult>(r).message, "SEM Registros");
                EXPECT_FALSE(std::get<EmptyResult>(r).box);
            }
            continue;
        }
        EXPECT_EQ(gestores(lines("LAIH30", "Forma de Organização:", sel), "Total do Gestor"), c.porClasse);
        EXPECT_EQ(gestores(lines("LAIH31", "Total", sel), "Total do Gestor"), c.porClasse);
        EXPECT_EQ(gestores(lines("LAIH32", "Média", sel), "TOTAL DO GESTOR"), c.aihs);
        EXPECT_EQ(gestores(lines("LAIH33", "Apres", sel), "Total do Gestor"), c.porCnes);
    }
}

} // namespace
