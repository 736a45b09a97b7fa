// The prévia reports by value class on a small month with known figures (support/previa_fixture):
// every printed figure in its column for the cases that matter.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/approved_fixture.hpp"
#include "support/db_fixture.hpp"
#include "support/previa_fixture.hpp"
#include "support/printed_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using namespace zav;
using namespace zav::reports;
namespace a = zav::test::approved;

class Previa : public test::FullDatabaseTest {
protected:
    void SetUp() override { test::previa::fill(s); }

    RunResult run(const std::string& code, Selection sel = {}) {
        if (sel.cmpt.empty()) sel.cmpt = a::kCmpt;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = test::previa::kAberta;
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
    static const std::regex figure(R"(\d:[-\d.]+,\d\d)");
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [](const std::string& l) { return std::regex_search(l, figure); });
    return out;
}

const std::string kHeads1 = "Serviço Hospitalar | Serviço Profissional";
const std::string kHeads2 = "Direto | Direto | Rateado";
const std::string kSeis = "0:Próprio | 1:Terceiro | 2:Próprio | 3:Terceiro | 4:Próprio | 5:Terceiro";

// By group, subgroup and form, without the "Total" column: the whole body. Each manager's
// hospital of the shared CNES in its own municipality; the hospital registered twice once; the
// apportioned hospital class nowhere; the form made only of it not printed (its group and
// subgroup still head and close with blank figures); the unregistered hospital under
// municipality "000000"; the open month's line nowhere.
TEST_F(Previa, PorGrupoSemColunaTotal) {
    const std::string forma = "Forma de Organização: | " + kSeis;
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "Município : Campinas",
        "CNES : 2000001 - HOSPITAL ESTADUAL UM",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 4:61,00",
        "Total do Subgrupo | 4:61,00",
        "Total do Grupo | 4:61,00",
        "Total do CNES | 4:61,00",
        "Total do Município | 4:61,00",
        "Total do Gestor | 4:61,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "Município : ** NAO ENCONTRADO **",
        "CNES : 2999999 - ** NAO ENCONTRADO **",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 2:6,00",
        "Total do Subgrupo | 2:6,00",
        "Total do Grupo | 2:6,00",
        "Total do CNES | 2:6,00",
        "Total do Município | 2:6,00",
        "Município : São Paulo",
        "CNES : 2000001 - HOSPITAL MUNICIPAL UM",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 0:151,15 | 3:21,00",
        "Total do Subgrupo | 0:151,15 | 3:21,00",
        "Total do Grupo | 0:151,15 | 3:21,00",
        "Grupo: 04 - PROCEDIMENTOS CIRURGICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - PEQUENAS CIRURGIAS",
        "Total do Subgrupo",
        "Total do Grupo",
        "Total do CNES | 0:151,15 | 3:21,00",
        "CNES : 2000002 - HOSPITAL DOIS",
        "Grupo: 03 - PROCEDIMENTOS CLINICOS",
        kHeads1, kHeads2, forma,
        "Subgrupo: 01 - CONSULTAS / ATENDIMENTOS",
        "01 - CONSULTAS MEDICAS | 1:41,00",
        "Total do Subgrupo | 1:41,00",
        "Total do Grupo | 1:41,00",
        "Total do CNES | 1:41,00",
        "Total do Município | 0:151,15 | 1:41,00 | 3:21,00",
        "Total do Gestor | 0:151,15 | 1:41,00 | 2:6,00 | 3:21,00",
    };
    EXPECT_EQ(lines("LAIH15", "Forma de Organização:"), esperado);

    const auto r = std::get<PreparedReport>(run("LAIH15"));
    EXPECT_EQ(r.setup.orientation, Orientation::Landscape);
    for (std::size_t p = 0; p < r.pages.size(); ++p)
        for (const auto& t : r.texts(p)) EXPECT_NE(t, "Total") << "page " << p;
}

// By complexity and financing, with the "Total" column: a line prints every class in its total,
// the line made only of a class without a column too (its footers: a total of no printed class).
TEST_F(Previa, PorComplexidadeComColunaTotal) {
    const std::vector<std::string> esperado = {
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 4:61,00 | 6:61,00",
        "Total do Financiamento | 4:61,00 | 6:61,00",
        "Total da Complexidade | 4:61,00 | 6:61,00",
        "Total do CNES | 4:61,00 | 6:61,00",
        "Total do Município | 4:61,00 | 6:61,00",
        "Total do Gestor | 4:61,00 | 6:61,00",
        "ATENCAO BASICA (PAB) | 2:6,00 | 6:6,00",
        "Total do Financiamento | 2:6,00 | 6:6,00",
        "Total da Complexidade | 2:6,00 | 6:6,00",
        "Total do CNES | 2:6,00 | 6:6,00",
        "Total do Município | 2:6,00 | 6:6,00",
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 0:151,15 | 3:21,00 | 6:179,15",
        "Total do Financiamento | 0:151,15 | 3:21,00 | 6:172,15",
        "Total da Complexidade | 0:151,15 | 3:21,00 | 6:172,15",
        "CIRURGIAS ELETIVAS | 6:9,00",
        "Total do Financiamento | 6:0,00",
        "Total da Complexidade | 6:0,00",
        "Total do CNES | 0:151,15 | 3:21,00 | 6:172,15",
        "MEDIA E ALTA COMPLEXIDADE (MAC) | 1:41,00 | 6:41,00",
        "Total do Financiamento | 1:41,00 | 6:41,00",
        "Total da Complexidade | 1:41,00 | 6:41,00",
        "Total do CNES | 1:41,00 | 6:41,00",
        "Total do Município | 0:151,15 | 1:41,00 | 3:21,00 | 6:213,15",
        "Total do Gestor | 0:151,15 | 1:41,00 | 2:6,00 | 3:21,00 | 6:219,15",
    };
    EXPECT_EQ(figures(lines("LAIH17", "Total")), esperado);
}

// The month decides the tables: a concluded month reads the history, the open month the current
// tables, and the next run of the concluded month the history again.
TEST_F(Previa, TabelasDoMes) {
    Selection aberta;
    aberta.cmpt = test::previa::kAberta;
    for (const char* code : {"LAIH15", "LAIH17"}) {
        SCOPED_TRACE(code);
        const std::string heads = std::string(code) == "LAIH15" ? "Forma de Organização:" : "Total";
        const auto antes = figures(lines(code, heads));
        const auto doMes = figures(lines(code, heads, aberta));
        ASSERT_FALSE(doMes.empty());
        EXPECT_NE(std::find(doMes.begin(), doMes.end(), std::string("Total do Gestor | 0:77,00") +
                                                            (std::string(code) == "LAIH17" ? " | 6:77,00" : "")),
                  doMes.end());
        EXPECT_EQ(figures(lines(code, heads)), antes);
    }
}

// The chosen manager, municipality and hospital narrow the body: each selection's manager footer.
TEST_F(Previa, Selecoes) {
    struct Caso {
        const char* nome;
        std::string gestor, mun, cnes;
        std::vector<std::string> gestores;  // the "Total do Gestor" lines printed
    };
    const std::vector<Caso> casos = {
        {"estadual", a::kEstadual, "", "", {"Total do Gestor | 4:61,00"}},
        {"municipal", a::kMunicipal, "", "", {"Total do Gestor | 0:151,15 | 1:41,00 | 2:6,00 | 3:21,00"}},
        {"municipal, municipio", a::kMunicipal, "355030", "", {"Total do Gestor | 0:151,15 | 1:41,00 | 3:21,00"}},
        {"municipal, hospital comum", a::kMunicipal, "355030", a::kCnesComum, {"Total do Gestor | 0:151,15 | 3:21,00"}},
        {"estadual, municipio do municipal", a::kEstadual, "355030", "", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Selection sel;
        sel.gestor = {c.gestor, true};
        if (!c.mun.empty()) sel.municipio = {c.mun, true};
        if (!c.cnes.empty()) sel.hospital = {c.cnes, true};
        sel.cmpt = a::kCmpt;
        const auto r = run("LAIH15", sel);
        std::vector<std::string> gestores;
        if (const auto* pr = std::get_if<PreparedReport>(&r)) {
            for (const auto& l : test::printedLines(*pr, "Forma de Organização:"))
                if (l.rfind("Total do Gestor", 0) == 0) gestores.push_back(l);
        } else {
            EXPECT_EQ(std::get<EmptyResult>(r).message, "SEM Registros");
        }
        EXPECT_EQ(gestores, c.gestores);
    }
}

} // namespace
