// "Dados da AIH (Configurável)" and "CID (Configurável)" on a consolidated database like a real
// one (two managers sharing CNES and AIH numbers, three months loaded): for a table of
// selections, the printed value totals of every CNES and manager, and the admissions printed with
// their prévia values, equal what is read here on its own from the month's tables.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih25/dados_aih.hpp"
#include "reports/laih28/cid_configuravel.hpp"
#include "reports/registry.hpp"
#include "shell/format.hpp"
#include "support/months_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

using Sel = m::Selecao;

// Six selections over the months database: the whole month, each manager alone, the state manager
// with another municipality, and each manager with hospital 2000000, the CNES both managers share;
// built once as a static and reused by both tests.
const std::vector<Sel>& selections() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
        {"municipal + hospital comum", m::kMunicipal, m::kMun, "2000000"},
        {"estadual + hospital comum", m::kEstadual, m::kMun, "2000000"},
    };
    return s;
}

// An empty field leaves that level of the selection unset; each field given is set together with
// true.
Selection selecao(const Sel& s, const std::string& cmpt) {
    Selection out;
    out.cmpt = cmpt;
    if (!s.gestor.empty()) out.gestor = {s.gestor, true};
    if (!s.mun.empty()) out.municipio = {s.mun, true};
    if (!s.cnes.empty()) out.hospital = {s.cnes, true};
    return out;
}

class ConfiguraveisInvariants : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    // Opens a session on the database m::database() names, through params(), when the fixture is
    // built.
    db::Session s{params()};

    // The selection as conditions on the admissions (alias a), nested as the windows choose.
    std::string onde(const Sel& sel, db::Params& p) {
        // Returns the selection's conditions as text to append after a where clause, and adds the
        // parameters they use to p, so the same p must be passed to the query that receives the
        // text.
        return m::condicoes(sel, p);
    }

    RunContext contexto(const Sel& sel, const std::string& cmpt) {
        RunContext ctx{s};
        ctx.selection = selecao(sel, cmpt);
        ctx.cmptAberta = m::kAberta;
        ctx.caption = "Relatório";
        return ctx;
    }
};

double numero(const std::string& t) {
    return shell::fmt::parseNumber(util::trim(t));
}

// For each month and selection, counts admissions and sums line values per manager ("G|gestor")
// and per manager and CNES ("H|gestor|cnes") straight from tb_haih and tb_hpa, then compares them
// with the counts and footer totals that LAIH25 prints with the single item VALOR AIH.
TEST_F(ConfiguraveisInvariants, DadosDaAihTotalsEqualTheMonthsLines) {
    int comparados = 0;
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selections()) {
            SCOPED_TRACE(std::string(sel.name) + " " + cmpt);
            // Expected, per manager ("G|g") and per hospital ("H|g|cnes"): admissions and value.
            db::Params p{{"c", cmpt}};
            const std::string w = onde(sel, p);
            std::map<std::string, std::pair<std::int64_t, double>> esperado;
            // Lines are summed per manager, month and sequence before the join, so an admission
            // with several lines counts once; the left join with coalesce keeps an admission that
            // has no lines, at value 0.
            for (const auto& [chave, sql] : std::vector<std::pair<std::string, std::string>>{
                     {"G", "select a.ah_oe_gestor, count(*), sum(coalesce(v.valor, 0)) from tb_haih a left join "
                           "(select pa_oe_gestor, pa_cmpt, pa_seq_princ, sum(pa_valor) valor from tb_hpa where pa_cmpt "
                           "= :c group by 1, 2, 3) v on v.pa_oe_gestor = a.ah_oe_gestor and v.pa_cmpt = a.ah_cmpt and "
                           "v.pa_seq_princ = a.ah_seq where a.ah_cmpt = :c" + w + " group by 1"},
                     {"H", "select a.ah_oe_gestor || '|' || a.ah_cnes, count(*), sum(coalesce(v.valor, 0)) from tb_haih "
                           "a left join (select pa_oe_gestor, pa_cmpt, pa_seq_princ, sum(pa_valor) valor from tb_hpa "
                           "where pa_cmpt = :c group by 1, 2, 3) v on v.pa_oe_gestor = a.ah_oe_gestor and v.pa_cmpt = "
                           "a.ah_cmpt and v.pa_seq_princ = a.ah_seq where a.ah_cmpt = :c" + w + " group by 1"}}) {
                auto rs = s.query(sql, p);
                while (rs.next())
                    esperado[chave + "|" + util::rtrim(rs.text(0))] = {rs.integer(1), std::round(rs.real(2) * 100) / 100};
                rs.close();
            }
            s.commit();

            ReportDefinition d;
            d.code = laih25::kCodigo;
            // Builds the report from the item list directly, with no stored definition and the
            // empty second argument.
            laih25::monta(d, laih25::camposDe({"VALOR AIH"}), {});
            RunContext ctx = contexto(sel, cmpt);
            const auto r = runReport(d, ctx);
            s.commit();
            // When the month's tables hold no admission for the selection, the run must give
            // EmptyResult and there are no totals to compare.
            if (esperado.empty()) {
                EXPECT_TRUE(std::holds_alternative<EmptyResult>(r));
                continue;
            }
            ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
            std::map<std::string, std::pair<std::int64_t, double>> impresso;
            std::string g, h;
            for (const auto& l : test::lines::linesOf(std::get<PreparedReport>(r))) {
                const std::string& t = l.texts.front();
                // The 10-character manager code follows "Gestor : " (9 characters); the 7-digit
                // CNES follows "CNES: " (6 characters).
                if (t.rfind("Gestor : ", 0) == 0) g = t.substr(9, 10);
                if (t.rfind("CNES: ", 0) == 0) h = t.substr(6, 7);
                // An admission's line: its number and "VALOR AIH : ..."; the footers carry the values.
                if (t.size() == 13 && l.texts.size() == 2 && l.texts[1].rfind("VALOR AIH : ", 0) == 0) {
                    ++impresso["G|" + g].first;
                    ++impresso["H|" + g + "|" + h].first;
                }
                // A hospital's AIHs may lie in two municipalities: its CNES totals add up.
                if (t == "Total CNES") impresso["H|" + g + "|" + h].second += numero(l.texts.at(1));
                if (t == "Total Gestor") impresso["G|" + g].second += numero(l.texts.at(1));
            }
            for (auto& [k, v] : impresso) v.second = std::round(v.second * 100) / 100;
            EXPECT_EQ(impresso, esperado);
            ++comparados;
        }
    // At least 12 selection and month pairs must have had printed output, so the test cannot pass
    // with every run empty.
    EXPECT_GE(comparados, 12);
}

// The admissions printed with their prévia values, for the month's three most frequent principal
// diagnoses chosen and for the registered report without a definition (only the notifiable
// conditions); the notifiable conditions are those of the month printed (one diagnosis is
// notifiable in 201202 alone).
TEST_F(ConfiguraveisInvariants, CidAdmissionsAndPreviaEqualTheMonthsRows) {
    int comparados = 0, agravos = 0;
    for (const auto& cmpt : m::kMeses) {
        std::vector<std::string> tresMais;
        {
            // The month's three most frequent principal diagnoses, ties broken by code; the result
            // becomes the chosen list of the definition.
            auto rs = s.query("select first 3 ah_diag_pri from tb_haih where ah_cmpt = :c and ah_diag_pri is not null "
                              "group by 1 order by count(*) desc, 1",
                              {{"c", cmpt}});
            while (rs.next()) tresMais.push_back(util::rtrim(rs.text(0)));
            rs.close();
            s.commit();
        }
        ASSERT_FALSE(tresMais.empty());
        for (const bool semDefinicao : {false, true})
            for (const auto& sel : selections()) {
                SCOPED_TRACE(std::string(sel.name) + " " + cmpt + (semDefinicao ? " sem definicao" : ""));
                // Without a definition nothing is chosen, so only the notifiable conditions select
                // admissions.
                const std::vector<std::string> escolhidos = semDefinicao ? std::vector<std::string>{} : tresMais;
                db::Params p{{"c", cmpt}};
                // A CID counts as notifiable only when TP_AGRAVO is not '0' and its validity
                // covers the month, so a diagnosis notifiable in 201202 alone selects nothing in
                // the other months.
                const std::string agravo = "select co_cid from tu_cid where tp_agravo <> '0' and tu_cid_cmpt_ini <= :c "
                                           "and tu_cid_cmpt_fim >= :c";
                std::string lista = "a.ah_diag_pri in (" + agravo + ") or a.ah_diag_sec in (" + agravo + ")";
                // Each chosen code gets its own parameter k0, k1, k2 and matches either the
                // principal or the secondary diagnosis.
                for (std::size_t i = 0; i < escolhidos.size(); ++i) {
                    const std::string k = ":k" + std::to_string(i);
                    lista += " or a.ah_diag_pri = " + k + " or a.ah_diag_sec = " + k;
                    p.emplace_back("k" + std::to_string(i), escolhidos[i]);
                }
                // Per admission: manager, AIH number and the sum of its prévia values in tb_hvprv
                // for the same sequence, plus how many of its diagnoses are notifiable; admissions
                // in situation '9' are left out, and the parentheses around the list keep the
                // selection's conditions from attaching only to its last "or".
                const std::string sql =
                    "select a.ah_oe_gestor, a.ah_num_aih, (select sum(v.vprv_valor) from tb_hvprv v where v.vprv_cmpt = "
                    "a.ah_cmpt and v.vprv_oe_gestor = a.ah_oe_gestor and v.vprv_seq_princ = a.ah_seq), "
                    "(select count(*) from tu_cid t where t.tp_agravo <> '0' and t.tu_cid_cmpt_ini <= :c and "
                    "t.tu_cid_cmpt_fim >= :c and t.co_cid in (a.ah_diag_pri, a.ah_diag_sec)) from tb_haih a where "
                    "a.ah_cmpt = :c and a.ah_situacao <> '9' and (" + lista + ")" + onde(sel, p);
                std::multiset<std::string> esperado;
                {
                    auto rs = s.query(sql, p);
                    while (rs.next()) {
                        // With no prévia rows the sum is null and is taken as 0; a value that is
                        // not positive is expected as "****", any other with two decimals in the
                        // shell's format.
                        const double v = rs.isNull(2) ? 0 : rs.real(2);
                        esperado.insert(util::rtrim(rs.text(0)) + " " + util::rtrim(rs.text(1)) + " " +
                                        (v > 0 ? shell::fmt::number(v, 2) : std::string("****")));
                        if (rs.integer(3) > 0) ++agravos;
                    }
                    rs.close();
                    s.commit();
                }

                RunContext ctx = contexto(sel, cmpt);
                const RunResult r = [&] {
                    // The registered code runs the report as the window does; otherwise the
                    // definition is rebuilt with byRun cleared and assembled by monta with the
                    // chosen codes and the month.
                    if (semDefinicao) return runReport(laih28::kCodigo, ctx);  // the report as the window runs it
                    ReportDefinition d = laih28::definicao();
                    d.byRun = nullptr;
                    laih28::monta(d, escolhidos, cmpt);
                    return runReport(d, ctx);
                }();
                s.commit();
                if (esperado.empty()) {
                    EXPECT_TRUE(std::holds_alternative<EmptyResult>(r));
                    continue;
                }
                ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
                std::multiset<std::string> impresso;
                std::string g, aih;
                // Remembers the current manager and AIH number and, on each "Motivo de Saída:"
                // line, records that admission with the line's last text, its printed prévia
                // value; a multiset keeps an admission printed twice from counting as once.
                for (const auto& l : test::lines::linesOf(std::get<PreparedReport>(r))) {
                    const auto& t = l.texts;
                    if (t.front().rfind("Gestor : ", 0) == 0) g = t.front().substr(9, 10);
                    if (t.front() == "AIH:") aih = t.at(1);
                    if (t.front() == "Motivo de Saída:") impresso.insert(g + " " + aih + " " + t.back());
                }
                EXPECT_EQ(impresso, esperado);
                ++comparados;
            }
    }
    EXPECT_GE(comparados, 12);
    EXPECT_GT(agravos, 0);  // notifiable diagnoses were among those expected
}

} // namespace
