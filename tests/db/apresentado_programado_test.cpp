// Presented × programmed × approved on a small month with known figures (support/teto_fixture):
// every printed line, a table of selections, the month's tables and ceilings when one window
// runs two months, and the complexity classes.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih13/apresentado_programado.hpp"
#include "reports/registry.hpp"
#include "support/approved_fixture.hpp"
#include "support/db_fixture.hpp"
#include "support/printed_lines.hpp"
#include "support/teto_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
namespace a = zav::test::approved;
namespace t = zav::test::teto;

const std::string kHeads = "Apresentado";
const std::string kColunas =
    "0:Apresentado | 1:Programado | 2:Aprovado | 3:Perc | 4:Apresentado | 5:Programado | 6:Aprovado | 7:Perc";
const std::string kBlocos = "Média Complexidade | Alta Complexidade";

class ApresentadoProgramado : public test::FullDatabaseTest {
protected:
    void SetUp() override { t::fill(s); }

    RunResult run(const ReportDefinition& def, Selection sel) {
        if (sel.cmpt.empty()) sel.cmpt = t::kCmpt;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = t::kAberta;
        ctx.caption = "Valor Apresentado x Programado x Aprovado";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(def, ctx);
    }
    std::vector<std::string> lines(const ReportDefinition& def, Selection sel = {}) {
        const auto r = run(def, sel);
        if (const auto* e = std::get_if<EmptyResult>(&r)) return {"vazio: " + e->message};
        return test::printedLines(std::get<PreparedReport>(r), kHeads);
    }
    std::vector<std::string> lines(Selection sel = {}) { return lines(*findDefinition("LAIH13"), sel); }
};

// The whole month. The state manager programs whole hospitals: no specialty line, its
// specialties' presented amounts in the hospital's ceiling of their class, the expired ceiling
// nowhere. The manager without ceilings: its presented amounts by specialty with nothing
// programmed and no percentage; its specialty and hospital with prévia values but no approved
// AIH nowhere. The municipal manager by specialty: the ceiling valid in the month (not the one
// starting after it), presented complexity 00 and 01 with the medium ceiling, a rejected AIH
// presented but not approved, the hospital without ceiling with its approved amount and no
// percentage, the specialty without ceiling nor approval nowhere.
TEST_F(ApresentadoProgramado, TodasAsLinhas) {
    const std::vector<std::string> esperado = {
        "Gestor : E350000000 - SES SAO PAULO",
        "Municipio: Campinas",
        "CNES: | 2000001 | HOSPITAL ESTADUAL UM",
        kBlocos,
        kColunas,
        "Total do CNES | 0:85,00 | 1:800,00 | 2:60,00 | 3:7,50 | 4:410,00 | 5:300,00 | 6:400,00 | 7:133,33",
        "Total do Município | 0:85,00 | 1:800,00 | 2:60,00 | 3:7,50 | 4:410,00 | 5:300,00 | 6:400,00 | 7:133,33",
        "Total | 0:85,00 | 1:800,00 | 2:60,00 | 3:7,50 | 4:410,00 | 5:300,00 | 6:400,00 | 7:133,33",
        "Gestor : M350950000 - SMS CAMPINAS",
        "Municipio: Campinas",
        "CNES: | 2000003 | HOSPITAL CAMPINAS TRES",
        kBlocos,
        "Especialidades | " + kColunas,
        "CLINICOS | 0:35,00 | 1:0,00 | 2:30,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "Total do CNES | 0:35,00 | 1:0,00 | 2:30,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "Total do Município | 0:35,00 | 1:0,00 | 2:30,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "Total | 0:35,00 | 1:0,00 | 2:30,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "Gestor : M355030000 - SMS SAO PAULO",
        "Municipio: São Paulo",
        "CNES: | 2000002 | HOSPITAL DOIS ANTIGO",
        kBlocos,
        "Especialidades | " + kColunas,
        "CLINICOS | 0:0,00 | 1:0,00 | 2:70,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "Total do CNES | 0:0,00 | 1:0,00 | 2:70,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "CNES: | 2000001 | HOSPITAL MUNICIPAL UM",
        kBlocos,
        "Especialidades | " + kColunas,
        "CIRURGICOS | 0:170,00 | 1:1.000,00 | 2:120,00 | 3:12,00 | 4:260,00 | 5:500,00 | 6:250,00 | 7:50,00",
        "CLINICOS | 0:67,00 | 1:200,00 | 2:60,00 | 3:30,00 | 4:0,00 | 5:0,00 | 6:0,00",
        "Total do CNES | 0:237,00 | 1:1.200,00 | 2:180,00 | 3:15,00 | 4:260,00 | 5:500,00 | 6:250,00 | 7:50,00",
        "Total do Município | 0:237,00 | 1:1.200,00 | 2:250,00 | 3:20,83 | 4:260,00 | 5:500,00 | 6:250,00 | 7:50,00",
        "Total | 0:237,00 | 1:1.200,00 | 2:250,00 | 3:20,83 | 4:260,00 | 5:500,00 | 6:250,00 | 7:50,00",
    };
    EXPECT_EQ(lines(), esperado);
    const auto r = std::get<PreparedReport>(run(*findDefinition("LAIH13"), {}));
    EXPECT_EQ(r.setup.orientation, Orientation::Landscape);
}

// Each list narrows on its own (a hospital chosen without its manager takes every manager's
// hospital of that CNES): each case's manager totals, or the report's message.
TEST_F(ApresentadoProgramado, Selecoes) {
    struct Caso {
        const char* nome;
        std::string gestor, mun, cnes;
        std::vector<std::string> totais;  // the "Total | " lines printed
    };
    const std::string estadual = "Total | 0:85,00 | 1:800,00 | 2:60,00 | 3:7,50 | 4:410,00 | 5:300,00 | 6:400,00 | 7:133,33";
    const std::vector<Caso> casos = {
        {"estadual", a::kEstadual, "", "", {estadual}},
        {"municipal, hospital dois", a::kMunicipal, "355030", a::kCnesDois,
         {"Total | 0:0,00 | 1:0,00 | 2:70,00 | 4:0,00 | 5:0,00 | 6:0,00"}},
        {"so o hospital comum", "", "", a::kCnesComum,
         {estadual, "Total | 0:237,00 | 1:1.200,00 | 2:180,00 | 3:15,00 | 4:260,00 | 5:500,00 | 6:250,00 | 7:50,00"}},
        {"so o municipio de campinas", "", "350950", "",
         {estadual, "Total | 0:35,00 | 1:0,00 | 2:30,00 | 4:0,00 | 5:0,00 | 6:0,00"}},
        {"estadual, municipio do municipal", a::kEstadual, "355030", "", {"vazio: Não há registros de valores."}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Selection sel;
        if (!c.gestor.empty()) sel.gestor = {c.gestor, true};
        if (!c.mun.empty()) sel.municipio = {c.mun, true};
        if (!c.cnes.empty()) sel.hospital = {c.cnes, true};
        std::vector<std::string> totais;
        for (const auto& l : lines(sel))
            if (l.rfind("Total | ", 0) == 0 || l.rfind("vazio", 0) == 0) totais.push_back(l);
        EXPECT_EQ(totais, c.totais);
    }
    const auto vazio = run(*findDefinition("LAIH13"), [] {
        Selection s;
        s.gestor = {a::kEstadual, true};
        s.municipio = {"355030", true};
        return s;
    }());
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(vazio));
    EXPECT_TRUE(std::get<EmptyResult>(vazio).box);
}

// One definition (a window) runs a concluded month, then the open one, then the first again:
// the open month reads the current tables and its own ceilings; nothing is kept between runs.
TEST_F(ApresentadoProgramado, MesesNaMesmaJanela) {
    const auto def = findDefinition("LAIH13");
    Selection municipal;
    municipal.gestor = {a::kMunicipal, true};
    Selection aberta = municipal;
    aberta.cmpt = t::kAberta;
    const auto antes = lines(*def, municipal);
    ASSERT_FALSE(antes.empty());
    const std::vector<std::string> doMes = {
        "Gestor : M355030000 - SMS SAO PAULO",
        "Municipio: São Paulo",
        "CNES: | 2000001 | HOSPITAL MUNICIPAL UM",
        kBlocos,
        "Especialidades | " + kColunas,
        "CIRURGICOS | 0:12,00 | 1:9.999,00 | 2:11,00 | 3:0,11 | 4:0,00 | 5:500,00 | 6:0,00 | 7:0,00",
        "Total do CNES | 0:12,00 | 1:9.999,00 | 2:11,00 | 3:0,11 | 4:0,00 | 5:500,00 | 6:0,00 | 7:0,00",
        "Total do Município | 0:12,00 | 1:9.999,00 | 2:11,00 | 3:0,11 | 4:0,00 | 5:500,00 | 6:0,00 | 7:0,00",
        "Total | 0:12,00 | 1:9.999,00 | 2:11,00 | 3:0,11 | 4:0,00 | 5:500,00 | 6:0,00 | 7:0,00",
    };
    EXPECT_EQ(lines(*def, aberta), doMes);
    EXPECT_EQ(lines(*def, municipal), antes);
}

// Complexity codes and the class they count in; ceilings merged with presented amounts.
TEST(Tetos, ClassesEMescla) {
    using laih13::Tetos;
    const std::pair<const char*, int> classes[] = {{"00", 2}, {"01", 2}, {"02", 2}, {"03", 3},
                                                   {"04", 4}, {"  ", 2}, {"AB", 2}, {"", 2}};
    for (const auto& [cx, classe] : classes) EXPECT_EQ(Tetos::classe(cx), classe) << "[" << cx << "]";

    Tetos t;
    t.teto({"G", "1", 5, 2}, 1000);
    t.teto({"G", "2", 0, 2}, 2000);
    t.apresentado({"G", "1", 5, 2}, 10);   // its own ceiling
    t.apresentado({"G", "1", 6, 2}, 20);   // no ceiling, no whole-hospital ceiling: left out
    t.apresentado({"G", "2", 5, 2}, 30);   // into the whole hospital's
    t.apresentado({"G", "2", 6, 2}, 40);   // into the whole hospital's too
    t.apresentado({"H", "1", 5, 3}, 50);   // a manager without ceilings: a row of its own
    t.apresentado({"H", "1", 5, 3}, 5);    // summed with the same key
    t.merge();
    ASSERT_NE(t.find({"G", "1", 5, 2}), nullptr);
    EXPECT_EQ(t.find({"G", "1", 5, 2})->apresentado, 10);
    EXPECT_EQ(t.find({"G", "1", 6, 2}), nullptr);
    EXPECT_EQ(t.find({"G", "2", 0, 2})->apresentado, 70);
    EXPECT_EQ(t.find({"G", "2", 0, 2})->programado, 2000);
    ASSERT_NE(t.find({"H", "1", 5, 3}), nullptr);
    EXPECT_EQ(t.find({"H", "1", 5, 3})->apresentado, 55);
    EXPECT_EQ(t.find({"H", "1", 5, 3})->programado, 0);
    // The mode follows the first row by CNES, specialty and class.
    EXPECT_TRUE(t.porEspecialidade("G"));
    EXPECT_TRUE(t.porEspecialidade("H"));
    EXPECT_FALSE(t.porEspecialidade("Z"));
    Tetos h;
    h.teto({"G", "1", 0, 2}, 1);
    h.teto({"G", "1", 4, 2}, 1);
    EXPECT_FALSE(h.porEspecialidade("G"));
}

} // namespace
