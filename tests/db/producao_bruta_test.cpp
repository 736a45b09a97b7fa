// Gross production by executor and hospital on a small month with known figures
// (support/producao_fixture): every printed line, and the manager's footer for a table of
// selections.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/approved_fixture.hpp"
#include "support/db_fixture.hpp"
#include "support/printed_lines.hpp"
#include "support/producao_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
namespace a = zav::test::approved;
namespace p = zav::test::producao;

const std::string kHeads = "SEM CONTRATO";

class ProducaoBruta : public test::FullDatabaseTest {
protected:
    void SetUp() override { p::fill(s); }

    RunResult run(Selection sel) {
        if (sel.cmpt.empty()) sel.cmpt = p::kCmpt;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "Valores Brutos de Produção";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport("LAIH16", ctx);
    }
    std::vector<std::string> lines(Selection sel = {}) {
        const auto r = run(sel);
        if (!std::holds_alternative<PreparedReport>(r)) return {"vazio: " + std::get<EmptyResult>(r).message};
        return test::printedLines(std::get<PreparedReport>(r), kHeads);
    }
};

// The whole report: each manager on its own page; the state manager's hospital of the shared
// CNES apart from the municipal one; two classes of a line summed in one line, each contract
// state in its column and another contract number on a line of its own; the FAEC line described
// by its FAEC type; the hospital named as registered in the month (its old name); executors of
// kind 1 and 2 in "CPF / CNS", 3 in "CNPJ", the hospital's own CNES and another's apart, the
// unlisted kind without a tag and in no kind line but in every other total; the hospital not
// registered for its manager under municipality "000000". The approved month's lines nowhere.
TEST_F(ProducaoBruta, TodasAsLinhas) {
    const std::string heads = "COMPLEXIDADE / FINANCIAMENTO | 0:SEM CONTRATO | 1:COM CONTRATO";
    const std::string mac = "MEDIA COMPLEXIDADE / MEDIA E ALTA COMPLEXIDADE (MAC) | ";
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "Município : Campinas",
        "EXECUTOR : (CNPJ) 60000000000001 - ** NAO ENCONTRADO **",
        "ESTABELECIMENTO : 2000001 - HOSPITAL ESTADUAL UM",
        heads,
        mac + "0:60,00 | 1:0,00",
        "Total do Estabelecimento | 0:60,00 | 1:0,00",
        "Total do Executor | 0:60,00 | 1:0,00",
        "Total do Município | 0:60,00 | 1:0,00",
        "Total do Gestor | 0:60,00 | 1:0,00",
        "CPF / CNS | 0:0,00 | 1:0,00",
        "CNPJ | 0:60,00 | 1:0,00",
        "CNES - Terceiros | 0:0,00 | 1:0,00",
        "CNES - Hospital | 0:0,00 | 1:0,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "Município : ** NAO ENCONTRADO **",
        "EXECUTOR : (CNPJ) 60000000000099 - ** NAO ENCONTRADO **",
        "ESTABELECIMENTO : 2999999 - ** NAO ENCONTRADO **",
        heads,
        "MEDIA COMPLEXIDADE / ATENCAO BASICA (PAB) | 0:5,00 | 1:0,00",
        "Total do Estabelecimento | 0:5,00 | 1:0,00",
        "Total do Executor | 0:5,00 | 1:0,00",
        "Total do Município | 0:5,00 | 1:0,00",
        "Município : São Paulo",
        "EXECUTOR : (CPF)  12345678901 - MARIA DA SILVA",
        "ESTABELECIMENTO : 2000001 - HOSPITAL MUNICIPAL UM",
        heads,
        mac + "0:101,50 | 1:0,00",
        mac + "0:0,00 | 1:25,00",
        "ALTA COMPLEXIDADE / FAEC - CIRURGIAS ELETIVAS | 0:0,00 | 1:50,00",
        "Total do Estabelecimento | 0:101,50 | 1:75,00",
        "ESTABELECIMENTO : 2000002 - HOSPITAL DOIS ANTIGO",
        heads,
        mac + "0:10,00 | 1:0,00",
        "Total do Estabelecimento | 0:10,00 | 1:0,00",
        "Total do Executor | 0:111,50 | 1:75,00",
        "EXECUTOR : (CNS)  700000000000001 - ** NAO ENCONTRADO **",
        "ESTABELECIMENTO : 2000001 - HOSPITAL MUNICIPAL UM",
        heads,
        mac + "0:0,00 | 1:20,00",
        "Total do Estabelecimento | 0:0,00 | 1:20,00",
        "Total do Executor | 0:0,00 | 1:20,00",
        "EXECUTOR : 99 - ** NAO ENCONTRADO **",
        "ESTABELECIMENTO : 2000001 - HOSPITAL MUNICIPAL UM",
        heads,
        mac + "0:7,00 | 1:0,00",
        "Total do Estabelecimento | 0:7,00 | 1:0,00",
        "Total do Executor | 0:7,00 | 1:0,00",
        "EXECUTOR : (CNES) 000000002000001 - HOSPITAL MUNICIPAL UM",
        "ESTABELECIMENTO : 2000001 - HOSPITAL MUNICIPAL UM",
        heads,
        mac + "0:300,00 | 1:0,00",
        "Total do Estabelecimento | 0:300,00 | 1:0,00",
        "Total do Executor | 0:300,00 | 1:0,00",
        "EXECUTOR : (CNES) 000000002000002 - HOSPITAL MUNICIPAL UM",
        "ESTABELECIMENTO : 2000001 - HOSPITAL MUNICIPAL UM",
        heads,
        mac + "0:0,00 | 1:40,00",
        "Total do Estabelecimento | 0:0,00 | 1:40,00",
        "Total do Executor | 0:0,00 | 1:40,00",
        "Total do Município | 0:418,50 | 1:135,00",
        "Total do Gestor | 0:423,50 | 1:135,00",
        "CPF / CNS | 0:111,50 | 1:95,00",
        "CNPJ | 0:5,00 | 1:0,00",
        "CNES - Terceiros | 0:0,00 | 1:40,00",
        "CNES - Hospital | 0:300,00 | 1:0,00",
    };
    EXPECT_EQ(lines(), esperado);

    const auto r = std::get<PreparedReport>(run({}));
    EXPECT_EQ(r.setup.orientation, Orientation::Portrait);
    ASSERT_EQ(r.pages.size(), 2u);
    const auto segunda = r.texts(1);
    EXPECT_NE(std::find(segunda.begin(), segunda.end(), "Gestor : M355030000 - SMS SAO PAULO"), segunda.end());
}

// The chosen manager, municipality and hospital narrow the body, and the month decides the lines:
// each case's manager footers (or the empty answer).
TEST_F(ProducaoBruta, Selecoes) {
    struct Caso {
        const char* nome;
        std::string cmpt, gestor, mun, cnes;
        std::vector<std::string> gestores;  // the "Total do Gestor" lines printed
    };
    const std::vector<Caso> casos = {
        {"mes inteiro", "", "", "", "", {"Total do Gestor | 0:60,00 | 1:0,00", "Total do Gestor | 0:423,50 | 1:135,00"}},
        {"estadual", "", a::kEstadual, "", "", {"Total do Gestor | 0:60,00 | 1:0,00"}},
        {"municipal, municipio", "", a::kMunicipal, "355030", "", {"Total do Gestor | 0:418,50 | 1:135,00"}},
        {"municipal, hospital dois", "", a::kMunicipal, "355030", a::kCnesDois, {"Total do Gestor | 0:10,00 | 1:0,00"}},
        {"estadual, municipio do municipal", "", a::kEstadual, "355030", "", {"vazio: SEM Registros"}},
        {"outro mes", a::kCmpt, a::kMunicipal, "", "", {"Total do Gestor | 0:232,15 | 1:20,00"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Selection sel;
        sel.cmpt = c.cmpt;
        if (!c.gestor.empty()) sel.gestor = {c.gestor, true};
        if (!c.mun.empty()) sel.municipio = {c.mun, true};
        if (!c.cnes.empty()) sel.hospital = {c.cnes, true};
        std::vector<std::string> gestores;
        for (const auto& l : lines(sel))
            if (l.rfind("Total do Gestor", 0) == 0 || l.rfind("vazio", 0) == 0) gestores.push_back(l);
        EXPECT_EQ(gestores, c.gestores);
    }
}

} // namespace
