// "Distribuição por Procedimento Realizado" on a consolidated database like a real one (two
// managers sharing CNES numbers and a municipality, three months loaded): at every level and for
// a table of selections, each printed group total equals the AIHs counted here, and each share is
// that total over all AIHs of the group in the month: its manager, and within that manager its
// municipality or hospital; the footers a narrowed selection hides; the advanced filter; the shortest
// form of a share.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih22/distribuicao_procedimento.hpp"
#include "reports/registry.hpp"
#include "shell/text_functions.hpp"
#include "support/months_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;
using test::lines::linesOf;

struct Sel {
    const char* name;
    std::string gestor, mun, cnes;
    Nivel nivel = Nivel::Gestor;
};

// One printed total: the group it closes and its figures.
struct Total {
    std::string label, gestor, mun, cnes, soma, pct;
};

class Distribuicao : public ::testing::Test {
protected:
    db::ConnectParams params() {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    RunResult run(const Sel& sel, const std::string& cmpt, AdvancedFilter filtro = {}) {
        RunContext ctx{s};
        ctx.selection.cmpt = cmpt;
        if (!sel.gestor.empty()) ctx.selection.gestor = {sel.gestor, true};
        if (!sel.mun.empty()) ctx.selection.municipio = {sel.mun, true};
        if (!sel.cnes.empty()) ctx.selection.hospital = {sel.cnes, true};
        ctx.selection.nivel = sel.nivel;
        ctx.filtro = filtro;
        ctx.cmptAberta = m::kAberta;
        ctx.caption = "Distribuição por Procedimento Realizado";
        return runReport("LAIH22", ctx);
    }

    // The totals in print order, each with the groups open above it (read from the headers).
    std::vector<Total> totais(const PreparedReport& r) {
        std::vector<Total> out;
        std::string gestor, mun, cnes;
        for (const auto& l : linesOf(r)) {
            const std::string& t = l.texts.front();
            if (t.rfind("Gestor : ", 0) == 0) gestor = t.substr(9, t.find(" - ") - 9);
            else if (t.rfind("Municipio : ", 0) == 0) mun = t.substr(12);
            else if (t.rfind("CNES : ", 0) == 0) cnes = t.substr(7, t.find(" - ") - 7);
            else if (t.rfind("Total do ", 0) == 0)
                out.push_back({t, gestor, mun, cnes, l.texts.at(1), l.texts.size() > 2 ? l.texts[2] : ""});
        }
        return out;
    }

    std::int64_t conta(const std::string& where, db::Params p) {
        auto rs = s.query("select count(*) from tb_haih where ah_cmpt = :c" + where, p);
        const std::int64_t n = rs.next() ? rs.integer(0) : -1;
        rs.close();
        s.commit();
        return n;
    }
    std::string nomeMun(const std::string& cod) {
        auto rs = s.query("select mun_nome from tb_mun where mun_cod = :c", {{"c", cod}});
        const std::string n = rs.next() ? trim(rs.text(0)) : std::string();
        rs.close();
        s.commit();
        return n;
    }
    std::string codMun(const std::string& nome) {
        auto rs = s.query("select mun_cod from tb_mun where mun_nome = :n", {{"n", nome}});
        const std::string c = rs.next() ? trim(rs.text(0)) : std::string();
        rs.close();
        s.commit();
        return c;
    }
};

TEST(DistribuicaoPercentual, ShortestFormRoundedDown) {
    const struct {
        double parte, todo;
        const char* texto;
    } casos[] = {{1, 8, "12,5"}, {4, 4, "100"}, {1, 3, "33,33"}, {2, 3, "66,66"}, {0, 5, "0"}, {3, 0, ""}, {1, 400, "0,25"}};
    for (const auto& c : casos) EXPECT_EQ(laih22::percentual(c.parte, c.todo), c.texto) << c.parte << "/" << c.todo;
}

TEST_F(Distribuicao, TotalsAndSharesAtEveryLevel) {
    const std::vector<Sel> sels = {
        {"mes inteiro por gestor", "", "", "", Nivel::Gestor},
        {"mes inteiro por municipio", "", "", "", Nivel::Municipio},
        {"mes inteiro por estabelecimento", "", "", "", Nivel::Estabelecimento},
        {"estadual por municipio", m::kEstadual, "", "", Nivel::Municipio},
        {"municipio escolhido sem gestor", "", m::kMun, "", Nivel::Gestor},
        {"hospital comum, botao no gestor", m::kMunicipal, m::kMun, "2000000", Nivel::Gestor},
    };
    int vistos = 0;
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : sels) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            const auto r = run(sel, cmpt);
            ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
            const auto t = totais(std::get<PreparedReport>(r));
            ASSERT_FALSE(t.empty());
            // The selection restricts each list on its own (no nesting).
            std::string w;
            db::Params base{{"c", cmpt}};
            if (!sel.gestor.empty()) w += " and ah_oe_gestor = :sg", base.emplace_back("sg", sel.gestor);
            if (!sel.mun.empty()) w += " and ah_mun_hosp = :sm", base.emplace_back("sm", sel.mun);
            if (!sel.cnes.empty()) w += " and ah_cnes = :sh", base.emplace_back("sh", sel.cnes);
            std::int64_t somaGestores = 0;
            for (const auto& x : t) {
                // The group: its manager, and within it its municipality and hospital. The share's
                // denominator is every AIH of that group in the month, whatever the selection.
                db::Params g{{"g", x.gestor}};
                std::string grupo = " and ah_oe_gestor = :g";
                if (x.label != "Total do Gestor") {
                    const std::string mun = codMun(x.mun);
                    ASSERT_FALSE(mun.empty()) << x.mun;
                    grupo += " and ah_mun_hosp = :m";
                    g.emplace_back("m", mun);
                    if (x.label == "Total do CNES") {
                        grupo += " and ah_cnes = :h";
                        g.emplace_back("h", x.cnes);
                    }
                }
                db::Params p = base, pt{{"c", cmpt}};
                p.insert(p.end(), g.begin(), g.end());
                pt.insert(pt.end(), g.begin(), g.end());
                const std::int64_t esperado = conta(w + grupo, p), denominador = conta(grupo, pt);
                EXPECT_EQ(x.soma, std::to_string(esperado)) << x.label << " " << x.gestor << " " << x.mun << " " << x.cnes;
                EXPECT_EQ(x.pct, laih22::percentual(static_cast<double>(esperado), static_cast<double>(denominador)))
                    << x.label << " " << x.gestor << " " << x.mun << " " << x.cnes;
                if (x.label == "Total do Gestor") somaGestores += esperado;
                ++vistos;
            }
            // The managers' totals together are every AIH the selection takes.
            if (sel.mun.empty() && sel.cnes.empty()) { EXPECT_EQ(somaGestores, conta(w, base)); }
        }
    EXPECT_GT(vistos, 50);

    // Where both managers number hospitals alike, each manager's hospital and municipality are
    // wholly its own: with nothing narrowed, every group's lines make 100 % of it.
    for (const auto nivel : {Nivel::Municipio, Nivel::Estabelecimento}) {
        const auto r = run({"", "", "", "", nivel}, "201202");
        int comum = 0;
        for (const auto& x : totais(std::get<PreparedReport>(r))) {
            EXPECT_EQ(x.pct, "100") << x.label << " " << x.gestor << " " << x.mun << " " << x.cnes;
            if (x.mun == nomeMun(m::kMun) && (x.label != "Total do CNES" || x.cnes == "2000000")) ++comum;
        }
        EXPECT_GE(comum, 2);  // the shared municipality (and CNES) under each manager
    }
}

TEST_F(Distribuicao, FootersANarrowedSelectionHides) {
    struct Caso {
        Sel sel;
        std::vector<std::string> rotulos;  // the kinds of totals printed
    } casos[] = {
        {{"por gestor", m::kEstadual, "", "", Nivel::Gestor}, {"Total do Gestor"}},
        {{"municipio por municipio", m::kEstadual, m::kMun, "", Nivel::Municipio}, {"Total do Municipio "}},
        {{"gestor por municipio", m::kEstadual, "", "", Nivel::Municipio}, {"Total do Municipio ", "Total do Gestor"}},
        {{"hospital, botao no gestor", m::kEstadual, m::kMun, "2000000", Nivel::Gestor}, {"Total do CNES"}},
        {{"gestor por estabelecimento", m::kEstadual, "", "", Nivel::Estabelecimento},
         {"Total do CNES", "Total do Municipio ", "Total do Gestor"}},
    };
    for (const auto& c : casos) {
        const auto r = run(c.sel, "201201");
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r)) << c.sel.name;
        std::vector<std::string> rotulos;
        for (const auto& x : totais(std::get<PreparedReport>(r)))
            if (std::find(rotulos.begin(), rotulos.end(), x.label) == rotulos.end()) rotulos.push_back(x.label);
        std::sort(rotulos.begin(), rotulos.end());
        auto esperado = c.rotulos;
        std::sort(esperado.begin(), esperado.end());
        EXPECT_EQ(rotulos, esperado) << c.sel.name;
    }
}

TEST_F(Distribuicao, AdvancedFilterRestrictsLinesAndDenominators) {
    AdvancedFilter aprovadas;
    aprovadas.ativo = true;
    aprovadas.sql = " ah_situacao = '0' and ";
    aprovadas.texto = " situacao = 'Aprovadas'";
    const auto r = run({"", m::kMunicipal, "", "", Nivel::Gestor}, "201201", aprovadas);
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const auto& rep = std::get<PreparedReport>(r);
    const auto t = totais(rep);
    ASSERT_EQ(t.size(), 1u);
    const std::int64_t aprovadasDoGestor =
        conta(" and ah_oe_gestor = :g and ah_situacao = '0'", {{"c", "201201"}, {"g", m::kMunicipal}});
    ASSERT_LT(aprovadasDoGestor, conta(" and ah_oe_gestor = :g", {{"c", "201201"}, {"g", m::kMunicipal}}));
    EXPECT_EQ(t[0].soma, std::to_string(aprovadasDoGestor));
    EXPECT_EQ(t[0].pct, "100");  // the manager's approved AIHs over the manager's approved AIHs
    for (std::size_t p = 0; p < rep.pages.size(); ++p) {
        const auto texts = rep.texts(p);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "FILTRO :  situacao = 'Aprovadas'"), texts.end()) << p;
    }
    // Nothing the filter leaves: the plain empty answer.
    AdvancedFilter nenhuma = aprovadas;
    nenhuma.sql = " ah_situacao = 'X' and ";
    const auto vazio = run({"", m::kMunicipal, "", "", Nivel::Gestor}, "201201", nenhuma);
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(vazio));
    EXPECT_EQ(std::get<EmptyResult>(vazio).message, "SEM Registros");
    EXPECT_FALSE(std::get<EmptyResult>(vazio).box);
}

} // namespace
