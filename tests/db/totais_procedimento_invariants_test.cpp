// The procedure-list reports on a consolidated database like a real one (two managers sharing
// CNES and AIH numbers, three months loaded): for a table of selections, every manager's totals
// (FAEC and MAC quantity and value) equal an aggregate of the month's approved admissions and
// procedure lines read here on their own. The definitions are stored in a copy of the shared
// database, listing every other procedure the months hold.
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "shell/format.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/report_lines.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>

namespace {

using namespace zav;
using namespace zav::reports;
using definicoes::Familia;
namespace m = zav::test::months;

using Sel = m::Selecao;

const std::vector<Sel>& selections() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
        {"municipal + municipio comum", m::kMunicipal, m::kMun, ""},
        {"estadual + hospital comum", m::kEstadual, m::kMun, "2000000"},
        {"municipal + hospital comum", m::kMunicipal, m::kMun, "2000000"},
    };
    return s;
}

// FAEC quantity, FAEC value, MAC quantity, MAC value, as printed.
using Figuras = std::array<std::string, 4>;

class TotaisProcedimentoInvariants : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::ScratchDir();
        arquivo_ = (dir_->path() / "meses.fdb").string();
        std::filesystem::copy_file(m::database(), arquivo_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static db::ConnectParams params() {
        db::ConnectParams p;
        p.database = arquivo_;
        return p;
    }

    void SetUp() override {
        // Every other procedure of the months: as principal (LAIH24) and as a line (LAIH26).
        if (listas_.empty()) {
            for (const auto& [familia, sql] : std::vector<std::pair<Familia, std::string>>{
                     {Familia::Laih24, "select distinct ah_proc_realizado from tb_haih order by 1"},
                     {Familia::Laih26, "select distinct pa_procedimento from tb_hpa order by 1"}}) {
                std::vector<std::string> todos, lista;
                auto rs = s.query(sql);
                while (rs.next()) todos.push_back(rtrim(rs.text(0)));
                rs.close();
                for (std::size_t i = 0; i < todos.size(); i += 2) lista.push_back(todos[i]);
                ASSERT_GT(todos.size(), lista.size());
                definicoes::gravar(s, familia, "METADE", lista);
                listas_[familia] = lista;
            }
        }
    }

    db::Session s{params()};

    static std::string emLista(const std::string& coluna, const std::vector<std::string>& itens) {
        std::string out = coluna + " in (";
        for (std::size_t i = 0; i < itens.size(); ++i) out += (i ? "," : "") + db::sqlLiteral(itens[i]);
        return out + ")";
    }

    // By manager, from the admissions and their lines (history tables: no month is open).
    std::map<std::string, Figuras> esperado(Familia f, const Sel& sel, const std::string& cmpt) {
        db::Params p{{"c", cmpt}};
        const std::string w = m::condicoes(sel, p);
        // Per manager and class (1 FAEC, 0 MAC): quantity and value.
        std::string sql;
        if (f == Familia::Laih24) {
            sql = "select g, f, count(*), sum(v) from (select a.ah_oe_gestor g, a.ah_seq q, "
                  "iif(a.ah_financiamento = '04', 1, 0) f, coalesce(sum(x.pa_valor), 0) v from tb_haih a "
                  "left join tb_hpa x on x.pa_oe_gestor = a.ah_oe_gestor and x.pa_cmpt = a.ah_cmpt and "
                  "x.pa_seq_princ = a.ah_seq where a.ah_cmpt = :c and a.ah_situacao = '0' and " +
                  emLista("a.ah_proc_realizado", listas_[f]) + w + " group by 1, 2, 3) group by 1, 2";
        } else {
            sql = "select x.pa_oe_gestor, iif(x.pa_financiamento = '04', 1, 0), "
                  "sum(iif(x.pa_pf_equipe in ('0', '1') and x.pa_ind_origem = '1', x.pa_procedimento_qtd, 0)), "
                  "sum(x.pa_valor) from tb_hpa x join tb_haih a on a.ah_oe_gestor = x.pa_oe_gestor and "
                  "a.ah_cmpt = x.pa_cmpt and a.ah_seq = x.pa_seq_princ where a.ah_cmpt = :c and a.ah_situacao = '0' and " +
                  emLista("x.pa_procedimento", listas_[f]) + w + " group by 1, 2";
        }
        std::map<std::string, Figuras> out;
        auto rs = s.query(sql, p);
        while (rs.next()) {
            auto& fig = out.try_emplace(rtrim(rs.text(0)), Figuras{"0", "0,00", "0", "0,00"}).first->second;
            const int at = rs.integer(1) == 1 ? 0 : 2;
            fig[at] = shell::fmt::integer(rs.integer(2));
            fig[at + 1] = shell::fmt::number(rs.real(3), 2);
        }
        rs.close();
        s.commit();
        return out;
    }

    std::map<std::string, Figuras> impresso(Familia f, const Sel& sel, const std::string& cmpt) {
        reports::OptionValues opcoes;
        opcoes.set("definicao", "METADE");
        const auto r = m::executa(s, f == Familia::Laih24 ? "LAIH24A" : "LAIH26A", sel, cmpt, opcoes);
        std::map<std::string, Figuras> out;
        const auto* pr = std::get_if<PreparedReport>(&r);
        if (!pr) return out;
        std::string gestor;
        for (const auto& l : test::lines::linesOf(*pr)) {
            const auto& t = l.texts;
            if (t.front().rfind("Gestor: ", 0) == 0) gestor = t.front().substr(8, 10);
            else if (t.front() == "Total Gestor" && t.size() == 5) out[gestor] = {t[1], t[2], t[3], t[4]};
        }
        return out;
    }

    static inline test::ScratchDir* dir_ = nullptr;
    static inline std::string arquivo_;
    static inline std::map<Familia, std::vector<std::string>> listas_;
};

TEST_F(TotaisProcedimentoInvariants, ManagerTotalsEqualTheMonthsAdmissionsAndLines) {
    int comparados = 0, comFaec = 0;
    for (Familia f : {Familia::Laih24, Familia::Laih26})
        for (const auto& cmpt : m::kMeses)
            for (const auto& sel : selections()) {
                SCOPED_TRACE(std::string(definicoes::codigo(f)) + " " + cmpt + " " + sel.name);
                const auto e = esperado(f, sel, cmpt);
                ASSERT_FALSE(e.empty());
                EXPECT_EQ(impresso(f, sel, cmpt), e);
                comparados += static_cast<int>(e.size());
                for (const auto& [g, fig] : e) comFaec += fig[1] != "0,00" && fig[3] != "0,00";
            }
    // Both managers in the whole month, one in each other selection; both classes seen.
    EXPECT_EQ(comparados, 2 * 3 * 8);
    EXPECT_GT(comFaec, 10);
}

} // namespace
