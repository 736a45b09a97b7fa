// The prévia reports by value class on a consolidated database like a real one (two managers
// sharing CNES numbers, three months loaded): for a table of selections, every manager total and
// municipality subtotal printed equals an aggregate of the month's prévia rows read here on their
// own, and the two reports agree with each other.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/printed_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

using Sel = m::Selecao;

const std::vector<Sel> kSelecoes = {
    {"mes inteiro", "", "", ""},
    {"gestor estadual", m::kEstadual, "", ""},
    {"gestor municipal", m::kMunicipal, "", ""},
    {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
    {"estadual + hospital comum", m::kEstadual, m::kMun, "2000000"},
    {"municipal + hospital comum", m::kMunicipal, m::kMun, "2000000"},
};

const std::set<std::string> kSeis = {"111", "112", "211", "212", "221", "222"};

// "1.234,56" -> cents
std::int64_t cents(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c == ',') t += '.';
        else if (c != '.') t += c;
    return t.empty() ? 0 : std::llround(std::stod(t) * 100);
}

// The figure of column `col` in a printed line ("Total | 0:1,00 | 6:2,00"); 0 when blank.
std::int64_t column(const std::string& line, int col) {
    const std::string tag = " | " + std::to_string(col) + ":";
    const auto at = line.find(tag);
    if (at == std::string::npos) return 0;
    const auto from = at + tag.size();
    return cents(line.substr(from, line.find(" | ", from) - from));
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

using Figures = std::map<std::string, std::int64_t>;

// Manager ("G") and manager + municipality ("G|name") footers: the sum of the given columns.
Figures footers(const std::vector<std::string>& lines, std::initializer_list<int> cols) {
    Figures out;
    std::string gestor, mun;
    auto soma = [&cols](const std::string& l) {
        std::int64_t v = 0;
        for (int c : cols) v += column(l, c);
        return v;
    };
    for (const auto& l : lines) {
        if (startsWith(l, "Gestor : ")) gestor = l.substr(9, 10);
        else if (startsWith(l, "Município : ")) mun = l.substr(std::string("Município : ").size());
        else if (startsWith(l, "Total do Gestor")) out[gestor] += soma(l);
        else if (startsWith(l, "Total do Município")) out[gestor + "|" + mun] += soma(l);
    }
    return out;
}

class PreviaInvariants : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};
    const std::string cmpt = "201202";

    std::vector<std::string> lines(const std::string& code, const Sel& sel, const std::string& heads) {
        const auto r = m::executa(s, code, sel, cmpt);
        if (const auto* pr = std::get_if<PreparedReport>(&r)) return test::printedLines(*pr, heads);
        return {};
    }
};

TEST_F(PreviaInvariants, TotaisDoGestorEDoMunicipio) {
    // Every prévia row of the month with its manager's hospital's municipality and its name
    // ("000000" and the not-found name when the hospital is not registered for the manager).
    struct Linha {
        std::string gestor, mun, nome, cnes, classe;
        std::int64_t cents;
    };
    std::vector<Linha> todas;
    auto rs = s.query(
        "select v.vprv_oe_gestor, (select max(h.ha_mn_cod) from tb_ha h where h.ha_oe_gestor = v.vprv_oe_gestor and "
        "h.ha_cnes = v.vprv_cnes and :c between h.ha_cmpt_ini and h.ha_cmpt_fim) mun, v.vprv_cnes, "
        "v.vprv_ind_tipo_valor || v.vprv_ind_rateio || v.vprv_ind_prestador, v.vprv_valor from tb_hvprv v "
        "where v.vprv_cmpt = :c",
        {{"c", cmpt}});
    while (rs.next())
        todas.push_back({rtrim(rs.text(0)), rs.isNull(1) ? "000000" : rtrim(rs.text(1)), "", rtrim(rs.text(2)),
                         rtrim(rs.text(3)), std::llround(rs.real(4) * 100)});
    rs.close();
    std::map<std::string, std::string> nomes;
    for (auto& l : todas) {
        if (!nomes.count(l.mun)) {
            auto n = s.query("select mun_nome from tb_mun where mun_cod = :c", {{"c", l.mun}});
            nomes[l.mun] = n.next() ? rtrim(n.text(0)) : std::string("** NAO ENCONTRADO **");
            n.close();
        }
        l.nome = nomes[l.mun];
    }
    s.commit();
    ASSERT_GT(todas.size(), 100u);

    for (const auto& sel : kSelecoes) {
        SCOPED_TRACE(sel.name);
        Figures esperado;
        for (const auto& l : todas)
            if (kSeis.count(l.classe) && m::naSelecao(sel, l.gestor, l.mun, l.cnes)) {
                esperado[l.gestor] += l.cents;
                esperado[l.gestor + "|" + l.nome] += l.cents;
            }
        ASSERT_FALSE(esperado.empty());
        const auto porGrupo = lines("LAIH15", sel, "Forma de Organização:");
        const auto porComplexidade = lines("LAIH17", sel, "Total");
        EXPECT_EQ(footers(porGrupo, {0, 1, 2, 3, 4, 5}), esperado);
        EXPECT_EQ(footers(porComplexidade, {6}), esperado);
        EXPECT_EQ(footers(porComplexidade, {0, 1, 2, 3, 4, 5}), esperado);
    }
}

} // namespace
