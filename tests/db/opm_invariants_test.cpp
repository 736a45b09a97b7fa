// Figures the material (OPM) reports print on a consolidated database like a real one (two
// managers sharing CNES, AIH numbers and sequences, three months loaded): every manager total,
// supplier total and hospital line equals an aggregate over the history tables written here, and
// every paid material line with its invoice prints once, under its own manager, for a table of
// selections and each loaded month.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

// The lines of a report in print order: the texts at one height of a page, left to right.
std::vector<std::vector<std::string>> linhas(const PreparedReport& r) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        const Page page = r.pages[p];
        std::vector<const TextItem*> items;
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<TextItem>(&item)) items.push_back(t);
        std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
            const double ya = std::round(a->y), yb = std::round(b->y);
            return ya != yb ? ya < yb : a->x < b->x;
        });
        double y = -1;
        bool nova = true;
        for (const auto* t : items) {
            if (nova || std::round(t->y) != y) out.emplace_back();
            nova = false;
            y = std::round(t->y);
            out.back().push_back(t->text);
        }
    }
    return out;
}

bool comeca(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// "R$ 1.234,56" or "1234,56" -> cents
std::int64_t centavos(const std::string& s) {
    std::string d;
    bool negativo = s.find('(') != std::string::npos || s.find('-') != std::string::npos;
    for (char c : s)
        if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    const std::int64_t v = d.empty() ? 0 : std::stoll(d);
    return negativo ? -v : v;
}

using Sel = m::Selecao;

// The CNES both managers hold in the municipality of both.
const std::string kCnesComum = "2000000";

const std::vector<Sel>& selecoes() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
        {"estadual + hospital comum", m::kEstadual, m::kMun, kCnesComum},
        {"municipal + hospital comum", m::kMunicipal, m::kMun, kCnesComum},
        {"municipio sem gestor", "", m::kMun, ""},
    };
    return s;
}

class OpmInvariantes : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    RunResult run(const std::string& code, const Sel& sel, const std::string& cmpt) {
        RunContext ctx{s};
        ctx.selection.cmpt = cmpt;
        if (!sel.gestor.empty()) ctx.selection.gestor = {sel.gestor, true};
        if (!sel.mun.empty()) ctx.selection.municipio = {sel.mun, true};
        if (!sel.cnes.empty()) ctx.selection.hospital = {sel.cnes, true};
        ctx.cmptAberta = m::kAberta;
        ctx.caption = code;
        ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
        return runReport(code, ctx);
    }

    // The selection's nested rule on the AIH `a` and the line `p`.
    static std::string where(const Sel& sel, db::Params& p) {
        return m::condicoes(sel, p, "p.pa_oe_gestor", "a.ah_mun_hosp", "p.pa_cnes");
    }

    // Cents keyed by the statement's first column, summed from its second.
    std::map<std::string, std::int64_t> soma(const std::string& sql, const db::Params& p) {
        std::map<std::string, std::int64_t> out;
        auto rs = s.query(sql, p);
        while (rs.next()) out[rtrim(rs.text(0))] += std::llround((rs.isNull(1) ? 0 : rs.real(1)) * 100);
        rs.close();
        s.commit();
        return out;
    }

    // The material lines (group 07) of the approved AIHs of the month, joined to their own AIH.
    std::string materiais(const std::string& chave, const std::string& valor, const Sel& sel, db::Params& p) {
        return "select " + chave + ", " + valor +
               " from tb_hpa p join tb_haih a on a.ah_oe_gestor = p.pa_oe_gestor and a.ah_cmpt = p.pa_cmpt and "
               "a.ah_seq = p.pa_seq_princ where p.pa_cmpt = :c and p.pa_grupo = '07' and a.ah_situacao = '0'" +
               where(sel, p);
    }
};

// "OPM por Fornecedor": each manager's, supplier's and hospital's total equals the sum of its
// material lines; the report's grand figure is the month's.
TEST_F(OpmInvariantes, OpmPorFornecedor) {
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selecoes()) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            db::Params p{{"c", cmpt}};
            const auto porGestor = soma(materiais("p.pa_oe_gestor", "p.pa_valor", sel, p), p);
            p = {{"c", cmpt}};
            const auto porFornecedor =
                soma(materiais("p.pa_oe_gestor || '|' || p.pa_pj_doc", "p.pa_valor", sel, p), p);
            p = {{"c", cmpt}};
            const auto porCnes = soma(
                materiais("p.pa_oe_gestor || '|' || p.pa_pj_doc || '|' || p.pa_cnes", "p.pa_valor", sel, p), p);
            const auto r = run("LAIH67", sel, cmpt);
            std::map<std::string, std::int64_t> gestores, fornecedores, hospitais;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor, fornecedor, cnes;
                for (const auto& l : linhas(*pr)) {
                    if (comeca(l[0], "GESTOR : ")) gestor = l[0].substr(9, 10);
                    else if (comeca(l[0], "Fornecedor : ")) fornecedor = l[0].substr(13, 14);
                    else if (l[0] == "CNES" && l.size() > 1) cnes = l[1];
                    else if (l[0] == "Total do Gestor") gestores[gestor] += centavos(l.at(1));
                    else if (l[0] == "Total Fornecedor") fornecedores[gestor + "|" + fornecedor] += centavos(l.at(1));
                    else if (l[0] == "Total CNES") hospitais[gestor + "|" + fornecedor + "|" + cnes] += centavos(l.at(1));
                }
            } else {
                EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há valores.");
            }
            EXPECT_EQ(gestores, porGestor);
            EXPECT_EQ(fornecedores, porFornecedor);
            EXPECT_EQ(hospitais, porCnes);
            if (sel.gestor.empty() && cmpt == m::kMeses[0]) {
                // The fixture has material lines of both managers.
                EXPECT_EQ(porGestor.size(), 2u);
            }
        }
}

// "Valores de Fornecedor de OPM por CNES": each hospital line and manager total, without
// contract, with contract and in all, equals the sums of the material lines.
TEST_F(OpmInvariantes, ValoresDeFornecedorPorCnes) {
    const std::string sem = "case when p.pa_contrato = '0000' then p.pa_valor else 0 end";
    const std::string com = "case when p.pa_contrato = '0000' then 0 else p.pa_valor end";
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selecoes()) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            std::map<std::string, std::int64_t> esperado;
            for (const auto& [nome, valor] : {std::pair<std::string, std::string>{"sem", sem}, {"com", com},
                                              {"total", "p.pa_valor"}}) {
                db::Params p{{"c", cmpt}};
                for (const auto& [k, v] : soma(materiais("p.pa_oe_gestor", valor, sel, p), p))
                    esperado["G|" + k + "|" + nome] = v;
                p = {{"c", cmpt}};
                for (const auto& [k, v] : soma(materiais("p.pa_oe_gestor || '|' || p.pa_pj_doc", valor, sel, p), p))
                    esperado["F|" + k + "|" + nome] = v;
                p = {{"c", cmpt}};
                for (const auto& [k, v] :
                     soma(materiais("p.pa_oe_gestor || '|' || p.pa_pj_doc || '|' || p.pa_cnes", valor, sel, p), p))
                    esperado["H|" + k + "|" + nome] = v;
            }
            const auto r = run("LAIH68", sel, cmpt);
            std::map<std::string, std::int64_t> impresso;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor, fornecedor;
                for (const auto& l : linhas(*pr)) {
                    if (comeca(l[0], "GESTOR : ")) gestor = l[0].substr(9, 10);
                    else if (comeca(l[0], "Fornecedor : ")) fornecedor = l[0].substr(13, 14);
                    else if (l[0] == "Total Gestor" || l[0] == "Total Fornecedor" || (l[0] == "CNES" && l.size() == 6)) {
                        const std::string k = l[0] == "CNES"               ? "H|" + gestor + "|" + fornecedor + "|" + l[1]
                                              : l[0] == "Total Fornecedor" ? "F|" + gestor + "|" + fornecedor
                                                                           : "G|" + gestor;
                        const std::size_t v = l.size() - 3;
                        impresso[k + "|sem"] += centavos(l[v]);
                        impresso[k + "|com"] += centavos(l[v + 1]);
                        impresso[k + "|total"] += centavos(l[v + 2]);
                    }
                }
            }
            EXPECT_EQ(impresso, esperado);
        }
}

// "Procedimento x Órtese e Prótese": every paid material line of subgroup 02 with its invoice
// prints once, under its own manager's pages, with its value and invoice.
TEST_F(OpmInvariantes, ProcedimentoPorOrtese) {
    static const std::regex valor(R"((\d+,\d\d) / (\d*))");
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selecoes()) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            db::Params p{{"c", cmpt}};
            // Key: manager | value in cents | invoice without leading zeros; counted.
            std::map<std::string, int> esperado;
            {
                auto rs = s.query(
                    "select p.pa_oe_gestor, p.pa_valor, o.opm_nota_fiscal from tb_hpa p join tb_haih a on "
                    "a.ah_oe_gestor = p.pa_oe_gestor and a.ah_cmpt = p.pa_cmpt and a.ah_seq = p.pa_seq_princ join "
                    "tb_hopm o on o.opm_oe_gestor = p.pa_oe_gestor and o.opm_cmpt = p.pa_cmpt and o.opm_seq_princ = "
                    "p.pa_seq_princ and o.opm_linha = p.pa_indx and o.opm_codigo = p.pa_procedimento where p.pa_cmpt = "
                    ":c and p.pa_grupo = '07' and p.pa_subgrupo = '02' and p.pa_valor > 0 and a.ah_situacao = '0'" +
                        where(sel, p),
                    p);
                while (rs.next()) {
                    std::string nota = trim(rs.text(2));
                    nota.erase(0, std::min(nota.find_first_not_of('0'), nota.size()));
                    esperado[rtrim(rs.text(0)) + "|" + std::to_string(std::llround(rs.real(1) * 100)) + "|" + nota]++;
                }
                rs.close();
                s.commit();
            }
            const auto r = run("LAIH66", sel, cmpt);
            std::map<std::string, int> impresso;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor;
                for (const auto& l : linhas(*pr)) {
                    std::smatch mt;
                    if (comeca(l[0], "Gestor: ")) gestor = l[0].substr(8, 10);
                    else if (l.size() == 6 && std::regex_match(l[5], mt, valor))
                        impresso[gestor + "|" + std::to_string(centavos(mt[1])) + "|" + mt[2].str()]++;
                }
            } else {
                EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há registros de Órteses e Próteses pagas.");
            }
            EXPECT_EQ(impresso, esperado);
            if (sel.gestor.empty() && cmpt == m::kMeses[0]) { EXPECT_GT(esperado.size(), 10u); }
        }
}

} // namespace
