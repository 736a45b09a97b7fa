// The indicators. On the consolidated database of three months and two managers sharing CNES
// numbers, for a table of selections: every hospital's, municipality's and manager's figure of
// every month equals an aggregate over the history tables written here in another shape (one
// unit and one month at a time, the stay by the engine's date arithmetic, deaths and births by
// their codes), each hospital's reference is its manager's figure of the month and its median is
// that of its own months before. On planted months: the admissions for conditions sensitive to
// primary care, one of each of the 19 groups and codes just outside them, deaths by exit reason,
// and a month that leaves its hospital's band.
#include "indicadores/indicadores.hpp"
#include "indicadores/icsap.hpp"
#include "support/db_fixture.hpp"
#include "support/months_fixture.hpp"

#include <gtest/gtest.h>

#include "util/text.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace zav;
namespace m = zav::test::months;
using indicadores::Codigo;
using indicadores::Nivel;

reports::Selection selection(const m::Selecao& s) {
    reports::Selection r;
    r.gestor = {s.gestor, !s.gestor.empty()};
    r.municipio = {s.mun, !s.mun.empty()};
    r.hospital = {s.cnes, !s.cnes.empty()};
    return r;
}

db::ConnectParams monthsParams() {
    db::ConnectParams p;
    p.database = m::database();
    return p;
}

// The date AAAAMMDD of column `c` as the engine's date.
std::string data(const std::string& c) {
    return "cast(substring(" + c + " from 1 for 4) || '-' || substring(" + c + " from 5 for 2) || '-' || substring(" + c +
           " from 7 for 2) as date)";
}

// The components of one unit's month, summed by the engine: the unit is the AIHs matching
// `unidade` (conditions on `a`) within the selection.
struct Esperado {
    std::int64_t apresentadas = 0, aprovadas = 0, obitos = 0, partos = 0, cesareas = 0, uti = 0, dias = 0;
};

Esperado esperado(db::Session& s, const m::Selecao& sel, const std::string& cmpt, const std::string& unidade,
                  db::Params p) {
    p.emplace_back("cmpt", cmpt);
    const std::string where = " where a.ah_cmpt = :cmpt" + unidade + m::condicoes(sel, p);
    Esperado e;
    // The stay without the program's rule: days between the dates, a continuation AIH (5) from
    // the first of its exit month, at least one day.
    const std::string bruto = "(case when a.ah_ident = '5' then " + data("a.ah_dt_saida") + " - " +
                              data("substring(a.ah_dt_saida from 1 for 6) || '01'") + " + 1 else " + data("a.ah_dt_saida") +
                              " - " + data("a.ah_dt_internacao") + " end)";
    auto rs = s.query("select count(*), "
                      "sum(case when a.ah_situacao = '0' then 1 else 0 end), "
                      "sum(case when a.ah_situacao = '0' and a.ah_mot_saida in ('41', '42', '43') then 1 else 0 end), "
                      "sum(case when a.ah_situacao = '0' and a.ah_proc_realizado in ('0310010039', '0310010047', "
                      "'0411010034', '0411010026', '0411010042') then 1 else 0 end), "
                      "sum(case when a.ah_situacao = '0' and a.ah_proc_realizado in ('0411010034', '0411010026', "
                      "'0411010042') then 1 else 0 end), "
                      "sum(case when a.ah_situacao = '0' then a.ah_diarias_uti else 0 end), "
                      "sum(case when a.ah_situacao = '0' then (case when " + bruto + " < 1 then 1 else " + bruto +
                          " end) else 0 end) from tb_haih a" + where,
                      p);
    EXPECT_TRUE(rs.next());
    e.apresentadas = rs.integer(0);
    e.aprovadas = rs.integer(1);
    e.obitos = rs.integer(2);
    e.partos = rs.integer(3);
    e.cesareas = rs.integer(4);
    e.uti = rs.integer(5);
    e.dias = std::llround(rs.real(6));
    return e;
}

std::optional<double> esperadoDe(Codigo c, const Esperado& e, double valorAprovado) {
    auto pct = [](std::int64_t a, std::int64_t b) -> std::optional<double> {
        if (b == 0) return std::nullopt;
        return 100.0 * static_cast<double>(a) / static_cast<double>(b);
    };
    switch (c) {
    case Codigo::Aprovadas: return static_cast<double>(e.aprovadas);
    case Codigo::PermanenciaMedia:
        if (e.aprovadas == 0) return std::nullopt;
        return static_cast<double>(e.dias) / static_cast<double>(e.aprovadas);
    case Codigo::Mortalidade: return pct(e.obitos, e.aprovadas);
    case Codigo::Cesareas: return pct(e.cesareas, e.partos);
    case Codigo::ValorMedio:
        if (e.aprovadas == 0) return std::nullopt;
        return valorAprovado / static_cast<double>(e.aprovadas);
    case Codigo::Rejeicao: return pct(e.apresentadas - e.aprovadas, e.apresentadas);
    case Codigo::DiariasUti: return pct(e.uti, e.dias);
    default: return std::nullopt;
    }
}

// The approved value the processing recorded for a hospital (or all of a manager's) in a month,
// within the selection: the municipality of a hospital is its registry row's in the month, else
// that of its AIHs.
double valorAprovado(db::Session& s, const m::Selecao& sel, const std::string& cmpt, const std::string& gestor,
                     const std::string& cnes, const std::string& mun) {
    db::Params p{{"cmpt", cmpt}, {"g", gestor}};
    std::string sql = "select sum(l.la_valor) from tb_hla l where l.la_cmpt = :cmpt and l.la_oe_gestor = :g";
    if (!cnes.empty()) sql += " and l.la_cnes = :h", p.emplace_back("h", cnes);
    const std::string municipio = !mun.empty() ? mun : sel.gestor.empty() ? std::string() : sel.mun;
    if (!sel.gestor.empty() && !sel.cnes.empty()) sql += " and l.la_cnes = :sh", p.emplace_back("sh", sel.cnes);
    if (!municipio.empty()) {
        sql += " and coalesce((select max(h.ha_mn_cod) from tb_ha h where h.ha_oe_gestor = l.la_oe_gestor and h.ha_cnes = "
               "l.la_cnes and h.ha_cmpt_ini <= l.la_cmpt and h.ha_cmpt_fim >= l.la_cmpt), (select max(a.ah_mun_hosp) from "
               "tb_haih a where a.ah_cmpt = l.la_cmpt and a.ah_oe_gestor = l.la_oe_gestor and a.ah_cnes = l.la_cnes)) = :m";
        p.emplace_back("m", municipio);
    }
    auto rs = s.query(sql, p);
    EXPECT_TRUE(rs.next());
    return rs.real(0);
}

TEST(Indicadores, FiguresOfEveryUnitAndMonthEqualTheHistoryTablesAggregates) {
    db::Session s(monthsParams());
    for (const m::Selecao& sel : m::selecoes()) {
        SCOPED_TRACE(sel.name);
        const auto ind = indicadores::leIndicadores(s, selection(sel));
        ASSERT_EQ(ind.meses, m::kMeses);
        std::set<std::string> hospitais, gestores;
        // Every hospital, municipality and manager of the selection is there, with every month
        // it has AIHs in.
        std::map<std::tuple<Nivel, std::string, std::string>, std::set<std::string>> mesesEsperados;
        {
            db::Params p;
            auto rs = s.query("select distinct a.ah_oe_gestor, a.ah_cnes, a.ah_mun_hosp, a.ah_cmpt from tb_haih a where 1 = 1" +
                                  m::condicoes(sel, p),
                              p);
            while (rs.next()) {
                const std::string g = zav::util::trim(rs.text(0)), h = zav::util::trim(rs.text(1)),
                                  mun = zav::util::trim(rs.text(2)), c = zav::util::trim(rs.text(3));
                mesesEsperados[{Nivel::Hospital, g, h}].insert(c);
                mesesEsperados[{Nivel::Municipio, g, mun}].insert(c);
                mesesEsperados[{Nivel::Gestor, g, g}].insert(c);
            }
        }
        ASSERT_FALSE(mesesEsperados.empty());
        std::map<std::tuple<Nivel, std::string, std::string>, std::set<std::string>> mesesLidos;
        // The manager's figures per indicator and month, the reference of its units.
        std::map<std::tuple<std::string, int, std::string>, double> doGestor;
        for (const auto& serie : ind.series)
            if (serie.unidade.nivel == Nivel::Gestor)
                for (const auto& f : serie.figuras)
                    doGestor[{serie.unidade.codigo, static_cast<int>(serie.indicador.codigo), f.cmpt}] = f.valor;

        std::size_t comparadas = 0;
        for (const auto& serie : ind.series) {
            const auto& u = serie.unidade;
            if (u.nivel == Nivel::Residencia) continue;
            SCOPED_TRACE(u.chave() + " " + serie.indicador.nome());
            std::string unidade;
            db::Params p{{"ug", u.gestor}};
            unidade = " and a.ah_oe_gestor = :ug";
            if (u.nivel == Nivel::Hospital) unidade += " and a.ah_cnes = :uc", p.emplace_back("uc", u.codigo);
            if (u.nivel == Nivel::Municipio) unidade += " and a.ah_mun_hosp = :um", p.emplace_back("um", u.codigo);
            std::vector<double> anteriores;
            for (const auto& f : serie.figuras) {
                mesesLidos[{u.nivel, u.gestor, u.codigo}].insert(f.cmpt);
                const Esperado e = esperado(s, sel, f.cmpt, unidade, p);
                const double valor = serie.indicador.codigo == Codigo::ValorMedio
                                         ? valorAprovado(s, sel, f.cmpt, u.gestor, u.nivel == Nivel::Hospital ? u.codigo : "",
                                                         u.nivel == Nivel::Municipio ? u.codigo : "")
                                         : 0;
                const auto x = esperadoDe(serie.indicador.codigo, e, valor);
                ASSERT_TRUE(x.has_value()) << f.cmpt;
                EXPECT_NEAR(f.valor, *x, 1e-9 * std::max(1.0, std::fabs(*x))) << f.cmpt;
                ++comparadas;
                // The references: the manager's figure of the month, the median of the months before.
                const auto g = doGestor.find({u.gestor, static_cast<int>(serie.indicador.codigo), f.cmpt});
                ASSERT_TRUE(f.gestor.has_value()) << f.cmpt;
                ASSERT_NE(g, doGestor.end()) << f.cmpt;
                EXPECT_DOUBLE_EQ(*f.gestor, g->second) << f.cmpt;
                EXPECT_EQ(f.faixa.meses, static_cast<int>(anteriores.size())) << f.cmpt;
                if (!anteriores.empty()) {
                    EXPECT_DOUBLE_EQ(f.faixa.mediana, indicadores::mediana(anteriores)) << f.cmpt;
                }
                anteriores.push_back(f.valor);
            }
            // A figure missing from a month is one that cannot exist there.
            if (serie.indicador.codigo == Codigo::Aprovadas) {
                const auto k = std::make_tuple(u.nivel, u.gestor, u.codigo);
                EXPECT_EQ(mesesLidos[k], mesesEsperados[k]);
            }
        }
        EXPECT_GT(comparadas, 20u);
        for (const auto& [k, meses] : mesesEsperados)
            EXPECT_TRUE(mesesLidos.count(k)) << static_cast<int>(std::get<0>(k)) << " " << std::get<1>(k) << " " << std::get<2>(k);
    }
}

TEST(Indicadores, HospitalsOfTwoManagersWithOneCnesStayApart) {
    db::Session s(monthsParams());
    const auto ind = indicadores::leIndicadores(s, {});
    std::map<std::string, double> aprovadas;  // manager -> approved admissions of CNES 2000000 in 201201
    for (const auto& serie : ind.series)
        if (serie.unidade.nivel == Nivel::Hospital && serie.unidade.codigo == "2000000" &&
            serie.indicador.codigo == Codigo::Aprovadas)
            aprovadas[serie.unidade.gestor] = serie.figuras.front().valor;
    ASSERT_EQ(aprovadas.size(), 2u);
    for (const auto& [g, n] : aprovadas) {
        auto rs = s.query("select count(*) from tb_haih where ah_cmpt = '201201' and ah_oe_gestor = :g and ah_cnes = "
                          "'2000000' and ah_situacao = '0'",
                          {{"g", g}});
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(n, static_cast<double>(rs.integer(0))) << g;
    }
}

// The clinical admissions of each municipality of residence against a count by the engine.
TEST(Indicadores, ClinicalAdmissionsOfResidentsEqualTheHistoryTables) {
    db::Session s(monthsParams());
    const auto ind = indicadores::leIndicadores(s, {});
    std::size_t vistas = 0;
    for (const auto& serie : ind.series) {
        if (serie.unidade.nivel != Nivel::Residencia || serie.indicador.codigo != Codigo::Icsap) continue;
        for (const auto& f : serie.figuras) {
            auto rs = s.query("select count(*) from tb_haih where ah_cmpt = :c and ah_paciente_logr_municipio = :m and "
                              "ah_situacao = '0' and (ah_especialidade is null or ah_especialidade <> '01') and "
                              "(ah_proc_realizado is null or ah_proc_realizado not in ('0310010039', '0310010047', "
                              "'0411010034', '0411010026', '0411010042'))",
                              {{"c", f.cmpt}, {"m", serie.unidade.codigo}});
            ASSERT_TRUE(rs.next());
            EXPECT_EQ(f.casos, rs.integer(0)) << serie.unidade.codigo << " " << f.cmpt;
            ++vistas;
        }
    }
    EXPECT_GT(vistas, 0u);
}

// Planted months on an empty consolidated database.
class IndicadoresPlantados : public zav::test::FullDatabaseTest {
protected:
    std::int64_t seq = 0;
    void mes(const std::string& cmpt) {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'S', '1')", {{"c", cmpt}});
    }
    struct Aih {
        std::string cmpt = "201201", cnes = "2077485", diag = "R69", especialidade = "03", proc = "0303010010";
        std::string residencia = "355030", situacao = "0", motivo = "12", ident = "1";
        std::string internacao = "20120105", saida = "20120110";
    };
    void aih(const Aih& a) {
        ++seq;
        s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_IDENT, "
               "AH_PROC_REALIZADO, AH_SITUACAO, AH_DIAG_PRI, AH_ESPECIALIDADE, AH_PACIENTE_LOGR_MUNICIPIO, AH_MOT_SAIDA, "
               "AH_DT_INTERNACAO, AH_DT_SAIDA, AH_DIARIAS_UTI, AH_NO_ARQ_REMESSA) values ('M355030000', :s, :c, :n, :h, "
               "'355030', :i, :p, :st, :d, :e, :r, :mo, :di, :ds, 0, 'R')",
               {{"s", seq}, {"c", a.cmpt}, {"n", "3512" + std::to_string(100000000 + seq)}, {"h", a.cnes}, {"i", a.ident},
                {"p", a.proc}, {"st", a.situacao}, {"d", a.diag}, {"e", a.especialidade}, {"r", a.residencia},
                {"mo", a.motivo}, {"di", a.internacao}, {"ds", a.saida}});
    }
    const indicadores::Serie* serie(const indicadores::Indicadores& ind, Nivel n, const std::string& codigo, Codigo c,
                                    int grupo = 0) {
        for (const auto& x : ind.series)
            if (x.unidade.nivel == n && x.unidade.codigo == codigo && x.indicador.codigo == c && x.indicador.grupo == grupo)
                return &x;
        return nullptr;
    }
};

TEST_F(IndicadoresPlantados, IcsapCountsEachGroupAndNoNearMiss) {
    mes("201201");
    // One admission of each group (a code inside each, some on a range's ends).
    const char* const dentro[] = {"A370", "A150", "E86",  "D509", "E43",  "J019", "J154", "J46",  "J449", "I10",
                                  "I209", "J81",  "G459", "E149", "G41",  "N390", "L089", "N760", "K922", "P350"};
    const int grupos[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (const char* d : dentro) aih({.diag = d});
    // Codes just outside a group.
    const char* const fora[] = {"A32", "A38", "A20", "B55", "B78", "E85", "A10", "D51", "E47", "J04", "J152", "J155",
                                "J180", "J182", "J48", "I12",  "I21", "J82",  "I68", "G47", "G42", "N391", "L05",
                                "N77", "K29", "K923", "O24", "P351", "G001"};
    for (const char* d : fora) aih({.diag = d});
    // Not counted at all: a surgical admission, a birth, a rejected admission, all with a listed code.
    aih({.diag = "J13", .especialidade = "01"});
    aih({.diag = "O23", .especialidade = "02", .proc = "0310010039"});
    aih({.diag = "J13", .situacao = "1"});
    // Another municipality of residence: one of two.
    aih({.diag = "A09", .residencia = "350950"});
    aih({.diag = "Z00", .residencia = "350950"});

    const auto ind = indicadores::leIndicadores(s, {});
    const double clinicas = static_cast<double>(std::size(dentro) + std::size(fora));
    const auto* total = serie(ind, Nivel::Residencia, "355030", Codigo::Icsap);
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(total->figuras.size(), 1u);
    EXPECT_EQ(total->figuras[0].casos, static_cast<std::int64_t>(clinicas));
    EXPECT_DOUBLE_EQ(total->figuras[0].valor, 100.0 * static_cast<double>(std::size(dentro)) / clinicas);
    for (int g = 1; g <= 19; ++g) {
        const auto* x = serie(ind, Nivel::Residencia, "355030", Codigo::IcsapGrupo, g);
        ASSERT_NE(x, nullptr) << g;
        const double n = static_cast<double>(std::count(std::begin(grupos), std::end(grupos), g));
        EXPECT_DOUBLE_EQ(x->figuras[0].valor, 100.0 * n / clinicas) << g;
    }
    const auto* outro = serie(ind, Nivel::Residencia, "350950", Codigo::Icsap);
    ASSERT_NE(outro, nullptr);
    EXPECT_DOUBLE_EQ(outro->figuras[0].valor, 50.0);
    // The reference of a municipality of residence is the figure of every resident of the selection.
    ASSERT_TRUE(total->figuras[0].gestor.has_value());
    EXPECT_DOUBLE_EQ(*total->figuras[0].gestor, 100.0 * static_cast<double>(std::size(dentro) + 1) / (clinicas + 2));
}

TEST_F(IndicadoresPlantados, DeathsStayAndBandOfAHospital) {
    // Four months of ten approved admissions; deaths (41, 42, 43) 1, 2, 1 and then 8 of 10, with
    // exits 51 (an administrative closure) and 44 beside them that are not deaths.
    const std::string meses[] = {"201201", "201202", "201203", "201204"};
    const int obitos[] = {1, 2, 1, 8};
    for (int i = 0; i < 4; ++i) {
        mes(meses[i]);
        for (int k = 0; k < 10; ++k) {
            Aih a;
            a.cmpt = meses[i];
            a.motivo = k < obitos[i] ? std::to_string(41 + k % 3) : (k % 2 ? "51" : "44");
            a.internacao = meses[i] + "05";
            a.saida = meses[i] + (k == 0 ? "05" : "10");  // one same-day stay: one day; the others five
            if (k == 1) a.ident = "5", a.internacao = "20111120";  // a continuation counts from the 1st: ten days
            aih(a);
        }
    }
    indicadores::Regra regra;
    regra.minimoInternacoes = 10;
    const auto ind = indicadores::leIndicadores(s, {}, regra);
    const auto* mort = serie(ind, Nivel::Hospital, "2077485", Codigo::Mortalidade);
    ASSERT_NE(mort, nullptr);
    ASSERT_EQ(mort->figuras.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(mort->figuras[i].valor, obitos[i] * 10.0) << i;
    EXPECT_EQ(mort->figuras[2].marca, indicadores::Marca::SemHistoria);  // two months before it
    EXPECT_EQ(mort->figuras[3].marca, indicadores::Marca::Acima);
    EXPECT_DOUBLE_EQ(mort->figuras[3].faixa.mediana, 10.0);
    const auto* stay = serie(ind, Nivel::Hospital, "2077485", Codigo::PermanenciaMedia);
    ASSERT_NE(stay, nullptr);
    for (const auto& f : stay->figuras) EXPECT_DOUBLE_EQ(f.valor, (1 + 10 + 8 * 5) / 10.0) << f.cmpt;
    EXPECT_EQ(stay->figuras[3].marca, indicadores::Marca::Dentro);
    // Fewer admissions than the minimum: never marked, whatever the figure.
    regra.minimoInternacoes = 11;
    auto outra = ind;
    indicadores::reaplica(outra, regra);
    EXPECT_EQ(serie(outra, Nivel::Hospital, "2077485", Codigo::Mortalidade)->figuras[3].marca, indicadores::Marca::PoucosCasos);
}

} // namespace
