// The monthly panel's figures on a consolidated database like a real one (two managers sharing
// CNES and AIH numbers, three months loaded), for a table of selections: every figure equals an
// aggregate over the history tables written here in another shape (correlated counts and sums,
// one month at a time), and the hospitals of two managers with one CNES stay apart.
#include "db/session.hpp"
#include "painel/painel.hpp"
#include "support/months_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using namespace zav;
namespace m = zav::test::months;

struct Sel {
    std::string gestor, mun, cnes;
};

reports::Selection selection(const Sel& s) {
    reports::Selection r;
    r.gestor = {s.gestor, !s.gestor.empty()};
    r.municipio = {s.mun, !s.mun.empty()};
    r.hospital = {s.cnes, !s.cnes.empty()};
    return r;
}

class Painel : public ::testing::Test {
  protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    // The selection's conditions on an AIH row `a`.
    static std::string where(const Sel& sel, db::Params& p) {
        std::string w;
        if (!sel.gestor.empty()) w += " and a.ah_oe_gestor = :g", p.emplace_back("g", sel.gestor);
        if (!sel.mun.empty()) w += " and a.ah_mun_hosp = :m", p.emplace_back("m", sel.mun);
        if (!sel.cnes.empty()) w += " and a.ah_cnes = :c", p.emplace_back("c", sel.cnes);
        return w;
    }
    std::int64_t count(const std::string& sql, db::Params p) {
        auto rs = s.query(sql, p);
        EXPECT_TRUE(rs.next());
        return rs.integer(0);
    }
    // Sum in cents of the approved values the processing recorded (TB_HLA) in a month, of one kind
    // of value ("" for all), optionally of one hospital; the municipality is that of the
    // hospital's registry row (its manager and CNES) valid in the month.
    std::int64_t centsAprovados(const Sel& sel, const std::string& cmpt, const std::string& tipo,
                                const std::string& gestor = {}, const std::string& cnes = {}) {
        db::Params p{{"cmpt", cmpt}};
        std::string sql = "select sum(l.la_valor) from tb_hla l where l.la_cmpt = :cmpt";
        if (!sel.gestor.empty()) sql += " and l.la_oe_gestor = :g", p.emplace_back("g", sel.gestor);
        if (!sel.mun.empty())
            sql += " and l.la_cnes in (select h.ha_cnes from tb_ha h where h.ha_oe_gestor = l.la_oe_gestor and "
                   "h.ha_mn_cod = :m and h.ha_cmpt_ini <= l.la_cmpt and h.ha_cmpt_fim >= l.la_cmpt)",
                p.emplace_back("m", sel.mun);
        if (!sel.cnes.empty()) sql += " and l.la_cnes = :c", p.emplace_back("c", sel.cnes);
        if (!gestor.empty()) sql += " and l.la_oe_gestor = :hg and l.la_cnes = :hc", p.emplace_back("hg", gestor),
                                    p.emplace_back("hc", cnes);
        if (!tipo.empty()) sql += " and l.la_ind_tipo_valor = :t", p.emplace_back("t", tipo);
        auto rs = s.query(sql, p);
        EXPECT_TRUE(rs.next());
        return std::llround(rs.real(0) * 100);
    }
};

const Sel kSelecoes[] = {
    {},
    {m::kEstadual, "", ""},
    {m::kMunicipal, "", ""},
    {m::kEstadual, m::kOutroMun, ""},
    {m::kEstadual, m::kMun, ""},
};

TEST_F(Painel, FiguresEqualIndependentTotalsForEverySelection) {
    for (const Sel& sel : kSelecoes) {
        SCOPED_TRACE(sel.gestor + "/" + sel.mun + "/" + sel.cnes);
        const auto p = painel::lePainel(s, selection(sel));
        ASSERT_EQ(p.meses.size(), m::kMeses.size());
        std::int64_t presentadas = 0;
        for (std::size_t i = 0; i < m::kMeses.size(); ++i) {
            const auto& mes = p.meses[i];
            EXPECT_EQ(mes.cmpt, m::kMeses[i]);
            db::Params pa{{"cmpt", mes.cmpt}};
            const std::string w = where(sel, pa);
            EXPECT_EQ(mes.aprovadas, count("select count(*) from tb_haih a where a.ah_cmpt = :cmpt and a.ah_situacao = '0'" + w, pa));
            EXPECT_EQ(mes.rejeitadas, count("select count(*) from tb_haih a where a.ah_cmpt = :cmpt and a.ah_situacao <> '0'" + w, pa));
            presentadas += mes.aprovadas + mes.rejeitadas;
            EXPECT_EQ(mes.valorSH.cents(), centsAprovados(sel, mes.cmpt, "1"));
            EXPECT_EQ(mes.valorSP.cents(), centsAprovados(sel, mes.cmpt, "2"));
        }
        EXPECT_GT(presentadas, 0);
        EXPECT_GT(p.meses.back().valorSH.cents() + p.meses.back().valorSP.cents(), 0);
        // Kinds other than SH and SP would be left out of both: the fixture has none.
        EXPECT_EQ(p.meses.back().valorSH.cents() + p.meses.back().valorSP.cents(), centsAprovados(sel, p.meses.back().cmpt, ""));

        // Rates: rejected AIHs of the month with the code, per 100 AIHs of the month.
        ASSERT_FALSE(p.erros.empty());
        EXPECT_LE(p.erros.size(), painel::kErros);
        for (const auto& e : p.erros) {
            SCOPED_TRACE(e.codigo);
            std::vector<double> taxas;
            for (const auto& mes : p.meses) {
                db::Params pa{{"cmpt", mes.cmpt}, {"cod", e.codigo}};
                const std::string w = where(sel, pa);
                const auto comErro = count("select count(*) from tb_haih a where a.ah_cmpt = :cmpt and a.ah_situacao <> '0' and "
                                           "exists (select 1 from tb_herr e where e.er_cmpt = a.ah_cmpt and e.er_oe_gestor = "
                                           "a.ah_oe_gestor and e.er_seq_princ = a.ah_seq and e.er_cod = :cod)" + w, pa);
                db::Params pt{{"cmpt", mes.cmpt}};
                const std::string wt = where(sel, pt);
                const auto todas = count("select count(*) from tb_haih a where a.ah_cmpt = :cmpt" + wt, pt);
                taxas.push_back(todas ? 100.0 * comErro / todas : 0);
                if (&mes == &p.meses.back()) { EXPECT_EQ(e.aihsUltimo, comErro); }
            }
            EXPECT_NEAR(e.taxaUltimo, taxas.back(), 1e-9);
            double media = 0;
            for (std::size_t i = 0; i + 1 < taxas.size(); ++i) media += taxas[i];
            EXPECT_NEAR(e.mediaAnteriores, media / (taxas.size() - 1), 1e-9);
            EXPECT_NE(e.descricao, "");
        }
        EXPECT_TRUE(std::is_sorted(p.erros.begin(), p.erros.end(),
                                   [](const auto& a, const auto& b) { return a.taxaUltimo > b.taxaUltimo; }));

        // The ten largest hospitals of the last month: each one's value, and no hospital left
        // out with more.
        const std::string ultimo = m::kMeses.back();
        ASSERT_FALSE(p.maiores.empty());
        std::map<std::pair<std::string, std::string>, std::int64_t> todos;
        {
            auto rs = s.query("select distinct la_oe_gestor, la_cnes from tb_hla where la_cmpt = :cmpt", {{"cmpt", ultimo}});
            while (rs.next()) todos[{rs.text(0), rs.text(1)}] = 0;
        }
        for (auto& [key, cents] : todos) cents = centsAprovados(sel, ultimo, "", key.first, key.second);
        std::erase_if(todos, [](const auto& kv) { return kv.second == 0; });  // outside the selection
        std::vector<std::int64_t> valores;
        for (const auto& [key, cents] : todos) valores.push_back(cents);
        std::sort(valores.rbegin(), valores.rend());
        ASSERT_EQ(p.maiores.size(), std::min<std::size_t>(painel::kMaiores, todos.size()));
        for (std::size_t i = 0; i < p.maiores.size(); ++i) {
            const auto& h = p.maiores[i];
            SCOPED_TRACE(h.gestor + " " + h.cnes);
            ASSERT_TRUE(todos.count({h.gestor, h.cnes}));
            EXPECT_EQ(h.valor.cents(), todos.at({h.gestor, h.cnes}));
            EXPECT_EQ(h.valor.cents(), valores[i]);
            EXPECT_NE(h.nome, "");
        }
    }
}

// Two managers with hospitals of one CNES: the figures of all managers are the sums of each
// manager's, and a manager's are the sums of his municipalities' (nothing counted twice, nothing
// lost: a hospital's municipality is found by its manager and CNES, or by its AIHs when he has
// not registered it), and the hospitals stay two.
TEST_F(Painel, ManagersSharingCnesAddUpAndStayApart) {
    const auto todos = painel::lePainel(s, selection({}));
    const auto e = painel::lePainel(s, selection({m::kEstadual, "", ""}));
    const auto mu = painel::lePainel(s, selection({m::kMunicipal, "", ""}));
    const auto eMun = painel::lePainel(s, selection({m::kEstadual, m::kMun, ""}));
    const auto eOutro = painel::lePainel(s, selection({m::kEstadual, m::kOutroMun, ""}));
    const auto muMun = painel::lePainel(s, selection({m::kMunicipal, m::kMun, ""}));
    for (std::size_t i = 0; i < todos.meses.size(); ++i) {
        SCOPED_TRACE(todos.meses[i].cmpt);
        EXPECT_EQ(todos.meses[i].aprovadas, e.meses[i].aprovadas + mu.meses[i].aprovadas);
        EXPECT_EQ(todos.meses[i].rejeitadas, e.meses[i].rejeitadas + mu.meses[i].rejeitadas);
        EXPECT_EQ(todos.meses[i].valorSH, e.meses[i].valorSH + mu.meses[i].valorSH);
        EXPECT_EQ(todos.meses[i].valorSP, e.meses[i].valorSP + mu.meses[i].valorSP);
        EXPECT_EQ(e.meses[i].aprovadas, eMun.meses[i].aprovadas + eOutro.meses[i].aprovadas);
        EXPECT_EQ(e.meses[i].valorSH, eMun.meses[i].valorSH + eOutro.meses[i].valorSH);
        EXPECT_EQ(e.meses[i].valorSP, eMun.meses[i].valorSP + eOutro.meses[i].valorSP);
        EXPECT_GT(e.meses[i].aprovadas, 0);
        EXPECT_GT(mu.meses[i].aprovadas, 0);
        EXPECT_GT(eOutro.meses[i].valorSH + eOutro.meses[i].valorSP, shell::Money{});
        EXPECT_GT(eMun.meses[i].valorSH + eMun.meses[i].valorSP, shell::Money{});
        // Every hospital of the municipal manager is in the common municipality, the one missing
        // from his hospital table (March) too: in its AIHs' municipality.
        EXPECT_EQ(muMun.meses[i].aprovadas, mu.meses[i].aprovadas);
        EXPECT_EQ(muMun.meses[i].valorSH, mu.meses[i].valorSH);
        EXPECT_EQ(muMun.meses[i].valorSP, mu.meses[i].valorSP);
    }
    std::map<std::string, std::set<std::string>> gestoresPorCnes;
    for (const auto& h : todos.maiores) gestoresPorCnes[h.cnes].insert(h.gestor);
    EXPECT_TRUE(std::any_of(gestoresPorCnes.begin(), gestoresPorCnes.end(), [](const auto& kv) { return kv.second.size() == 2; }))
        << "no CNES of both managers among the largest hospitals";
    // A hospital's panel is that manager's hospital alone.
    const auto& maior = todos.maiores.front();
    const auto um = painel::lePainel(s, selection({maior.gestor, m::kMun, maior.cnes}));
    ASSERT_FALSE(um.maiores.empty());
    EXPECT_EQ(um.maiores.size(), 1u);
    EXPECT_EQ(um.maiores[0].valor, maior.valor);
    EXPECT_EQ(um.maiores[0].gestor, maior.gestor);
}

} // namespace
