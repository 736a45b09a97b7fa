// Gross production on a consolidated database like a real one (two managers sharing CNES numbers,
// three months loaded): for a table of selections, every manager footer, its lines by kind of
// executor and every municipality footer printed equal aggregates of the month's value lines read
// here on their own.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/printed_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

// "1.234,56" -> cents
std::int64_t cents(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c == ',') t += '.';
        else if (c != '.') t += c;
    return t.empty() ? 0 : std::llround(std::stod(t) * 100);
}

// The figure of column `col` in a printed line ("Total | 0:1,00 | 1:2,00").
std::int64_t column(const std::string& line, int col) {
    const std::string tag = " | " + std::to_string(col) + ":";
    const auto at = line.find(tag);
    if (at == std::string::npos) return -1;
    const auto from = at + tag.size();
    return cents(line.substr(from, line.find(" | ", from) - from));
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Key -> (without contract, with contract) in cents.
using Figures = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;

const char* const kTipos[] = {"CPF / CNS", "CNPJ", "CNES - Terceiros", "CNES - Hospital"};

// Manager ("G"), manager + kind line ("G#kind") and manager + municipality ("G|name") footers.
Figures footers(const std::vector<std::string>& lines) {
    Figures out;
    std::string gestor, mun;
    auto par = [](const std::string& l) { return std::make_pair(column(l, 0), column(l, 1)); };
    for (const auto& l : lines) {
        if (startsWith(l, "Gestor : ")) gestor = l.substr(9, 10);
        else if (startsWith(l, "Município : ")) mun = l.substr(std::string("Município : ").size());
        else if (startsWith(l, "Total do Gestor")) out[gestor] = par(l);
        else if (startsWith(l, "Total do Município")) out[gestor + "|" + mun] = par(l);
        else
            for (const char* t : kTipos)
                if (startsWith(l, std::string(t) + " | ")) out[gestor + "#" + t] = par(l);
    }
    return out;
}

class ProducaoBrutaInvariants : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};
    const std::string cmpt = "201202";

    std::vector<std::string> lines(const Sel& sel) {
        const auto r = m::executa(s, "LAIH16", sel, cmpt);
        if (const auto* pr = std::get_if<PreparedReport>(&r)) return test::printedLines(*pr, "SEM CONTRATO");
        return {};
    }
};

TEST_F(ProducaoBrutaInvariants, TotaisDoGestorPorTipoEDoMunicipio) {
    // Every value line of the month with its manager's hospital's municipality (as registered in
    // the month; "000000" when it is not) and its executor's kind line.
    struct Linha {
        std::string gestor, mun, nome, cnes, tipo;
        bool sem;
        std::int64_t cents;
    };
    std::vector<Linha> todas;
    auto rs = s.query(
        "select l.la_oe_gestor, (select max(h.ha_mn_cod) from tb_ha h where h.ha_oe_gestor = l.la_oe_gestor and "
        "h.ha_cnes = l.la_cnes and :c between h.ha_cmpt_ini and h.ha_cmpt_fim) mun, l.la_cnes, "
        "case when l.la_ident in ('1', '2') then 'CPF / CNS' when l.la_ident = '3' then 'CNPJ' "
        "when l.la_ident = '5' and substring(l.la_doc from 9 for 7) = l.la_cnes then 'CNES - Hospital' "
        "when l.la_ident = '5' then 'CNES - Terceiros' else '' end, "
        "case when l.la_contrato = '0000' then 1 else 0 end, l.la_valor from tb_hla l where l.la_cmpt = :c",
        {{"c", cmpt}});
    while (rs.next())
        todas.push_back({rtrim(rs.text(0)), rs.isNull(1) ? "000000" : rtrim(rs.text(1)), "", rtrim(rs.text(2)),
                         rtrim(rs.text(3)), rs.integer(4) == 1, std::llround(rs.real(5) * 100)});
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
    ASSERT_GT(todas.size(), 20u);

    for (const auto& sel : kSelecoes) {
        SCOPED_TRACE(sel.name);
        Figures esperado;
        auto soma = [](std::pair<std::int64_t, std::int64_t>& par, const Linha& l) {
            (l.sem ? par.first : par.second) += l.cents;
        };
        for (const auto& l : todas)
            if (m::naSelecao(sel, l.gestor, l.mun, l.cnes)) {
                soma(esperado[l.gestor], l);
                soma(esperado[l.gestor + "|" + l.nome], l);
                for (const char* t : kTipos) esperado[l.gestor + "#" + t];  // every kind line prints
                if (!l.tipo.empty()) soma(esperado[l.gestor + "#" + l.tipo], l);
            }
        ASSERT_FALSE(esperado.empty());
        EXPECT_EQ(footers(lines(sel)), esperado);
    }
}

} // namespace
