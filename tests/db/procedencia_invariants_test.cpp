// "Demonstrativo de Procedência" on a consolidated database like a real one (two managers sharing
// CNES and AIH numbers, three months loaded): for a table of selections, every municipality and
// manager summary ("TODAS AS ESPECIALIDADES") equals an aggregate of the month's approved AIHs
// and their valued procedure lines read here on their own.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "shell/format.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

using Sel = m::Selecao;

const std::vector<Sel>& selections() { return m::selecoes(); }

// (count, value) as printed.
using Figuras = std::pair<std::string, std::string>;

class ProcedenciaInvariants : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    // Per manager ("G|<gestor>") and per manager and executing municipality ("M|<gestor>|<mun>"):
    // the AIHs of specialities 01 to 14 counted once per establishment, and their values.
    std::map<std::string, Figuras> esperado(const Sel& sel, const std::string& cmpt) {
        db::Params p{{"c", cmpt}};
        const std::string w = m::condicoes(sel, p, "a.ah_oe_gestor", "a.ah_mun_hosp", "x.pa_cnes");
        const std::string aihs =
            "select a.ah_oe_gestor g, a.ah_mun_hosp mu, x.pa_cnes h, a.ah_seq q, sum(x.pa_valor) v from tb_haih a "
            "join tb_hpa x on x.pa_oe_gestor = a.ah_oe_gestor and x.pa_cmpt = a.ah_cmpt and x.pa_seq_princ = a.ah_seq "
            "where a.ah_cmpt = :c and a.ah_situacao = '0' and x.pa_valor <> 0 and a.ah_especialidade in ('01', '02', "
            "'03', '04', '05', '06', '07', '08', '09', '10', '11', '12', '13', '14')" + w + " group by 1, 2, 3, 4";
        std::map<std::string, Figuras> out;
        for (const auto& [sql, chave] : std::vector<std::pair<std::string, int>>{
                 {"select g, count(*), sum(v) from (" + aihs + ") group by g", 1},
                 {"select g, mu, count(*), sum(v) from (" + aihs + ") group by g, mu", 2}}) {
            auto rs = s.query(sql, p);
            while (rs.next()) {
                std::string k = chave == 1 ? "G|" + rtrim(rs.text(0)) : "M|" + rtrim(rs.text(0)) + "|" + rtrim(rs.text(1));
                out[k] = {std::to_string(rs.integer(chave)), shell::fmt::number(rs.real(chave + 1), 2)};
            }
            rs.close();
        }
        s.commit();
        return out;
    }

    std::string nomeMun(const std::string& cod) {
        auto rs = s.query("select mun_nome from tb_mun where mun_cod = :c", {{"c", cod}});
        const std::string n = rs.next() ? rtrim(rs.text(0)) : std::string();
        rs.close();
        s.commit();
        return n;
    }

    // The summaries printed, by the same keys: the manager from its heading, the municipality
    // from its heading's name.
    std::map<std::string, Figuras> impresso(const Sel& sel, const std::string& cmpt) {
        const auto r = m::executa(s, "LAIH21", sel, cmpt);
        std::map<std::string, Figuras> out;
        const auto* pr = std::get_if<PreparedReport>(&r);
        if (!pr) return out;
        std::map<std::string, std::string> porNome;
        for (const auto& c : {m::kMun, m::kOutroMun}) porNome["MUNICIPIO : " + nomeMun(c)] = c;
        std::string gestor, mun, nivel;
        for (const auto& l : test::lines::linesOf(*pr)) {
            const auto& t = l.texts;
            if (t.empty()) continue;
            if (t.front().rfind("Gestor: ", 0) == 0) gestor = t.front().substr(8, 10);
            else if (t.front().rfind("MUNICIPIO : ", 0) == 0) mun = porNome.count(t.front()) ? porNome[t.front()] : t.front();
            else if (t.front().rfind("Total do ", 0) == 0) nivel = t.front();
            else if (t.front() == "TODAS AS ESPECIALIDADES" && t.size() == 4) {
                if (nivel == "Total do Gestor") out["G|" + gestor] = {t[1], t[2]};
                else if (nivel == "Total do Municipio") out["M|" + gestor + "|" + mun] = {t[1], t[2]};
            }
        }
        return out;
    }
};

TEST_F(ProcedenciaInvariants, SummariesEqualTheMonthsApprovedAihs) {
    int comparados = 0;
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selections()) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            const auto e = esperado(sel, cmpt);
            ASSERT_FALSE(e.empty());
            EXPECT_EQ(impresso(sel, cmpt), e);
            comparados += static_cast<int>(e.size());
        }
    EXPECT_GT(comparados, 24);
}

} // namespace
