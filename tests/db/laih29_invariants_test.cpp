// "Demonstrativo de Procedência Analítico" on a consolidated database like a real one (two
// managers sharing CNES and AIH numbers, three months loaded): for a table of selections, every
// executing municipality's total and every manager's total equals an aggregate of the month's
// approved AIHs and their valued procedure lines read here on their own, and so does the
// manager's value in the spreadsheet rows; the runs leave the work table as they found it.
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

// AIH count and the five values (medium MAC, medium FAEC, high MAC, high FAEC, all) as printed.
using Figuras = std::vector<std::string>;

class AnaliticoInvariants : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    // Per manager and executing municipality ("M|<gestor>|<mun>") and per manager ("G|<gestor>").
    std::map<std::string, Figuras> esperado(const Sel& sel, const std::string& cmpt) {
        db::Params p{{"c", cmpt}};
        const std::string w = m::condicoes(sel, p);
        auto par = [](const char* c, const char* f) {
            return std::string("sum(case when x.pa_complexidade = '") + c + "' and x.pa_financiamento = '" + f +
                   "' then x.pa_valor else 0 end)";
        };
        const std::string figuras = "count(distinct a.ah_seq), " + par("02", "06") + ", " + par("02", "04") + ", " +
                                    par("03", "06") + ", " + par("03", "04") + ", sum(x.pa_valor)";
        const std::string de = " from tb_haih a join tb_hpa x on x.pa_oe_gestor = a.ah_oe_gestor and x.pa_cmpt = "
                               "a.ah_cmpt and x.pa_seq_princ = a.ah_seq where a.ah_cmpt = :c and a.ah_situacao = '0' "
                               "and x.pa_valor <> 0" + w;
        std::map<std::string, Figuras> out;
        for (const auto& [sql, chaves] : std::vector<std::pair<std::string, int>>{
                 {"select a.ah_oe_gestor, " + figuras + de + " group by 1", 1},
                 {"select a.ah_oe_gestor, a.ah_mun_hosp, " + figuras + de + " group by 1, 2", 2}}) {
            auto rs = s.query(sql, p);
            while (rs.next()) {
                const std::string k = chaves == 1 ? "G|" + rtrim(rs.text(0))
                                                  : "M|" + rtrim(rs.text(0)) + "|" + rtrim(rs.text(1));
                Figuras f{std::to_string(rs.integer(chaves))};
                for (int i = 1; i <= 5; ++i)
                    f.push_back((chaves == 1 ? "R$ " : "") + shell::fmt::number(rs.real(chaves + i), 2));
                // The spreadsheet's lines of the manager add up to its total value.
                if (chaves == 1) out["P|" + rtrim(rs.text(0))] = {f.back()};
                out[k] = f;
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

    std::int64_t linhasDeTrabalho() {
        auto rs = s.query("select count(*) from TB_LAIH29");
        rs.next();
        const auto n = rs.integer(0);
        rs.close();
        s.commit();
        return n;
    }

    // The totals printed, by the same keys: the manager from its heading, the municipality from
    // its heading's name.
    std::map<std::string, Figuras> impresso(const Sel& sel, const std::string& cmpt) {
        const auto r = m::executa(s, "LAIH29", sel, cmpt);
        std::map<std::string, Figuras> out;
        const auto* pr = std::get_if<PreparedReport>(&r);
        if (!pr) return out;
        std::map<std::string, std::string> porNome;
        for (const auto& c : {m::kMun, m::kOutroMun}) porNome["MUNICIPIO EXECUTANTE : " + nomeMun(c)] = c;
        std::string gestor, mun;
        bool totalGestor = false;
        for (const auto& l : test::lines::linesOf(*pr)) {
            const auto& t = l.texts;
            if (t.empty()) continue;
            if (t.front().rfind("Gestor: ", 0) == 0) gestor = t.front().substr(8, 10);
            else if (t.front().rfind("MUNICIPIO EXECUTANTE : ", 0) == 0)
                mun = porNome.count(t.front()) ? porNome[t.front()] : t.front();
            else if (t.front() == "TOTAL DO MUNICIPIO EXECUTANTE" && t.size() == 7)
                out["M|" + gestor + "|" + mun] = Figuras(t.begin() + 1, t.end());
            else if (t.front() == "TOTAL DO GESTOR:") totalGestor = true;
            else if (totalGestor && t.size() == 7 && t[2].rfind("R$ ", 0) == 0) {
                out["G|" + gestor] = Figuras(t.begin() + 1, t.end());
                totalGestor = false;
            }
        }
        // The spreadsheet: its value column summed per manager, in cents.
        if (!pr->data) return out;
        std::map<std::string, std::int64_t> centavos;
        pr->data->forEach([&](const std::vector<db::Value>& v) {
            centavos[std::get<std::string>(v.at(0))] += std::llround(std::get<double>(v.at(9)) * 100);
        });
        for (const auto& [g, c] : centavos)
            out["P|" + g] = {"R$ " + shell::fmt::number(static_cast<double>(c) / 100.0, 2)};
        return out;
    }
};

TEST_F(AnaliticoInvariants, TotalsEqualTheMonthsApprovedAihs) {
    ASSERT_EQ(linhasDeTrabalho(), 0);
    int comparados = 0;
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selections()) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            const auto e = esperado(sel, cmpt);
            ASSERT_FALSE(e.empty());
            EXPECT_EQ(impresso(sel, cmpt), e);
            EXPECT_EQ(linhasDeTrabalho(), 0);
            comparados += static_cast<int>(e.size());
        }
    EXPECT_GT(comparados, 24);
}

} // namespace
