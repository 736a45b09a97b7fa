// The approved-values reports on a consolidated database like a real one (two managers sharing
// CNES and AIH numbers, three months loaded): for a table of selections, every manager total and
// municipality subtotal printed equals an aggregate of the month's rows read here on their own,
// and the reports reaching the same value agree with each other.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/printed_lines.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

using Sel = m::Selecao;

const std::vector<Sel>& selections() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"municipal + municipio do estadual", m::kMunicipal, m::kOutroMun, ""},
        {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
        {"estadual + hospital comum", m::kEstadual, m::kMun, "2000000"},
        {"municipal + hospital comum", m::kMunicipal, m::kMun, "2000000"},
        {"municipio sem gestor", "", m::kMun, ""},
        {"hospital sem gestor", "", "", "2000000"},
    };
    return s;
}

// The nested rule of the lists: a municipality only under a chosen manager, a hospital only under
// a chosen municipality.
const std::set<std::string> kSeis = {"111", "112", "211", "212", "221", "222"};

// "1.234,56" or "R$ 1.234,56" -> cents
std::int64_t cents(std::string s) {
    if (s.rfind("R$ ", 0) == 0) s = s.substr(3);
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

class ApprovedInvariants : public ::testing::Test {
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

    std::string municipio(const std::string& cod) {
        if (!names_.count(cod)) {
            auto rs = s.query("select mun_nome from tb_mun where mun_cod = :c", {{"c", cod}});
            names_[cod] = rs.next() ? rtrim(rs.text(0)) : std::string("** NAO ENCONTRADO **");
            rs.close();
            s.commit();
        }
        return names_[cod];
    }

    // Every value line of the month with its manager's hospital's municipality ("000000" when the
    // hospital is not registered for the manager in the month).
    struct Valor {
        std::string gestor, mun, cnes, classe, complexidade, financiamento, contrato;
        std::int64_t cents;
    };
    std::vector<Valor> valores() {
        std::vector<Valor> out;
        auto rs = s.query(
            "select l.la_oe_gestor, (select max(h.ha_mn_cod) from tb_ha h where h.ha_oe_gestor = l.la_oe_gestor and "
            "h.ha_cnes = l.la_cnes and :c between h.ha_cmpt_ini and h.ha_cmpt_fim), l.la_cnes, "
            "l.la_ind_tipo_valor || l.la_ind_rateio || l.la_ind_prestador, l.la_complexidade, l.la_financiamento, "
            "l.la_contrato, l.la_valor from tb_hla l where l.la_cmpt = :c",
            {{"c", cmpt}});
        while (rs.next())
            out.push_back({rtrim(rs.text(0)), rs.isNull(1) ? "000000" : rtrim(rs.text(1)), rtrim(rs.text(2)),
                           rtrim(rs.text(3)), rtrim(rs.text(4)), rtrim(rs.text(5)), rtrim(rs.text(6)),
                           std::llround(rs.real(7) * 100)});
        rs.close();
        s.commit();
        return out;
    }

    // Every AIH of the month with its manager's hospital's municipality (empty when not
    // registered), its state and the values of its procedure lines by complexity and financing.
    struct Aih {
        std::string gestor, mun, cnes, situacao;
        std::int64_t valor = 0, media = 0, alta = 0, na = 0, mac = 0, faec = 0;
    };
    std::vector<Aih> aihs() {
        std::map<std::string, Aih> byKey;
        auto rs = s.query(
            "select a.ah_oe_gestor, a.ah_seq, (select max(h.ha_mn_cod) from tb_ha h where h.ha_oe_gestor = "
            "a.ah_oe_gestor and h.ha_cnes = a.ah_cnes and :c between h.ha_cmpt_ini and h.ha_cmpt_fim), a.ah_cnes, "
            "a.ah_situacao, p.pa_complexidade, p.pa_financiamento, p.pa_valor from tb_haih a left join tb_hpa p on "
            "p.pa_oe_gestor = a.ah_oe_gestor and p.pa_seq_princ = a.ah_seq and p.pa_cmpt = a.ah_cmpt "
            "where a.ah_cmpt = :c",
            {{"c", cmpt}});
        while (rs.next()) {
            Aih& a = byKey[rtrim(rs.text(0)) + "|" + rs.text(1)];
            a.gestor = rtrim(rs.text(0));
            a.mun = rs.isNull(2) ? "" : rtrim(rs.text(2));
            a.cnes = rtrim(rs.text(3));
            a.situacao = rtrim(rs.text(4));
            if (rs.isNull(7)) continue;
            const std::int64_t v = std::llround(rs.real(7) * 100);
            const std::string cx = rtrim(rs.text(5)), fi = rtrim(rs.text(6));
            a.valor += v;
            if (cx == "02") a.media += v;
            else if (cx == "03") a.alta += v;
            else if (cx == "00") a.na += v;
            (fi == "04" ? a.faec : a.mac) += v;
        }
        rs.close();
        s.commit();
        std::vector<Aih> out;
        for (auto& [k, a] : byKey) out.push_back(a);
        return out;
    }

    std::map<std::string, std::string> names_;
};

// Figures of footers keyed by manager ("G") and by manager and municipality ("G|name"), read from
// the printed lines: the manager from "Gestor : ", the municipality from "Município : ".
Figures footers(const std::vector<std::string>& lines, const std::string& gestorFooter, const std::string& munFooter,
                int col) {
    Figures out;
    std::string gestor, mun;
    for (const auto& l : lines) {
        if (startsWith(l, "Gestor : ")) gestor = l.substr(9, 10);
        else if (startsWith(l, "Município : ")) mun = l.substr(std::string("Município : ").size());
        else if (startsWith(l, gestorFooter)) out[gestor] += column(l, col);
        else if (startsWith(l, munFooter)) out[gestor + "|" + mun] += column(l, col);
    }
    return out;
}

// By group and by complexity: each manager's and municipality's total of the six classes; the
// line totals (every class) add up to the manager's approved values; the two reports agree.
TEST_F(ApprovedInvariants, ValoresPorClasse) {
    const auto todos = valores();
    for (const auto& sel : selections()) {
        SCOPED_TRACE(sel.name);
        Figures esperado, linhas;
        for (const auto& v : todos) {
            if (!m::naSelecao(sel, v.gestor, v.mun, v.cnes)) continue;
            if (kSeis.count(v.classe)) {
                esperado[v.gestor] += v.cents;
                esperado[v.gestor + "|" + municipio(v.mun)] += v.cents;
            }
            linhas[v.gestor] += v.cents;
        }
        const auto porGrupo = lines("LAIH30", sel, "Forma de Organização:");
        const auto porComplexidade = lines("LAIH31", sel, "Total");
        const auto impresso = footers(porGrupo, "Total do Gestor", "Total do Município", 6);
        EXPECT_EQ(impresso, esperado);
        EXPECT_EQ(footers(porComplexidade, "Total do Gestor", "Total do Município", 6), esperado);
        // The six class columns of the manager footers add up to their "Total".
        for (const auto& l : porGrupo)
            if (startsWith(l, "Total do Gestor")) {
                std::int64_t soma = 0;
                for (int c = 0; c < 6; ++c) soma += column(l, c);
                EXPECT_EQ(soma, column(l, 6)) << l;
            }
        // Line totals: every class.
        Figures impressoLinhas;
        std::string gestor;
        for (const auto& l : porGrupo) {
            if (startsWith(l, "Gestor : ")) gestor = l.substr(9, 10);
            else if (!startsWith(l, "Total") && l.find(" | 6:") != std::string::npos && l.find("Próprio") == std::string::npos)
                impressoLinhas[gestor] += column(l, 6);
        }
        EXPECT_EQ(impressoLinhas, linhas);
    }
}

// The summary by complexity: per manager (its only selection), the complexity totals without
// and with contract add up to every approved value of the manager, as the line totals of the
// report by group do; the manager's three financings.
TEST_F(ApprovedInvariants, ResumoPorComplexidade) {
    const auto todos = valores();
    for (const auto& sel : selections()) {
        if (!sel.mun.empty() || !sel.cnes.empty()) continue;
        SCOPED_TRACE(sel.name);
        Figures esperado, impresso;
        for (const auto& v : todos) {
            if (!sel.gestor.empty() && v.gestor != sel.gestor) continue;
            const std::string c = v.contrato == "0000" ? "sem" : "com";
            esperado[v.gestor] += v.cents;
            for (const char* f : {"01", "04", "06"})
                if (v.financiamento == f) esperado[v.gestor + "|" + f + c] += v.cents;
        }
        std::string gestor;
        int bloco = -1;
        for (const auto& l : lines("LAIH35", sel, "SEM CONTRATO")) {
            if (startsWith(l, "Gestor : ")) {
                gestor = l.substr(9, 10);
                bloco = -1;
            } else if (startsWith(l, "Total Gestor")) {
                bloco = 0;
            } else if (bloco >= 0 && bloco < 3) {
                const std::string f = bloco == 0 ? "01" : bloco == 1 ? "04" : "06";
                for (int c = 0; c < 2; ++c)
                    if (column(l, c) != 0) impresso[gestor + "|" + f + (c == 0 ? "sem" : "com")] += column(l, c);
                ++bloco;
            } else if (startsWith(l, "Total | ")) {
                impresso[gestor] += column(l, 0) + column(l, 1);
            }
        }
        EXPECT_EQ(impresso, esperado);
    }
}

// Approved AIHs: value, complexity and financing columns of every manager and municipality equal
// the procedure lines of its approved AIHs (those of a hospital not registered in the month under
// municipality "000000").
TEST_F(ApprovedInvariants, AihsAprovadas) {
    const auto todas = aihs();
    const char* colunas[] = {"valor", "media", "alta", "na", "mac", "faec"};
    for (const auto& sel : selections()) {
        SCOPED_TRACE(sel.name);
        std::map<std::string, Figures> esperado;
        for (const auto& a : todas) {
            const std::string mun = a.mun.empty() ? "000000" : a.mun;
            if (a.situacao != "0" || !m::naSelecao(sel, a.gestor, mun, a.cnes)) continue;
            const std::int64_t v[] = {a.valor, a.media, a.alta, a.na, a.mac, a.faec};
            for (int c = 0; c < 6; ++c) {
                esperado[colunas[c]][a.gestor] += v[c];
                esperado[colunas[c]][a.gestor + "|" + municipio(mun)] += v[c];
            }
        }
        const auto impresso = lines("LAIH32", sel, "Média");
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(footers(impresso, "TOTAL DO GESTOR", "TOTAL DO MUNICÍPIO", c), esperado[colunas[c]]) << colunas[c];
        // Each AIH line's value is its financing columns' sum.
        for (const auto& l : impresso)
            if (l.size() > 13 && std::isdigit(static_cast<unsigned char>(l[0]))) {
                EXPECT_EQ(column(l, 0), column(l, 4) + column(l, 5)) << l;
            }
    }
}

// Summary by hospital: presented, approved and the four value columns of every manager and
// municipality (a hospital not registered in the month under municipality "000000").
TEST_F(ApprovedInvariants, ResumoPorCnes) {
    const auto todas = aihs();
    const auto todos = valores();
    for (const auto& sel : selections()) {
        SCOPED_TRACE(sel.name);
        Figures apres, aprov, total;
        auto soma = [&](Figures& f, const std::string& g, const std::string& mun, std::int64_t v) {
            f[g] += v;
            f[g + "|" + municipio(mun)] += v;
        };
        for (const auto& a : todas) {
            const std::string mun = a.mun.empty() ? "000000" : a.mun;
            if (!m::naSelecao(sel, a.gestor, mun, a.cnes)) continue;
            soma(apres, a.gestor, mun, 100);  // counts read as cents
            soma(aprov, a.gestor, mun, a.situacao == "0" ? 100 : 0);
        }
        for (const auto& v : todos)
            if (kSeis.count(v.classe) && m::naSelecao(sel, v.gestor, v.mun, v.cnes))
                soma(total, v.gestor, v.mun, v.cents);
        // A blank figure and a zero are the same here.
        auto semZeros = [](Figures f) {
            for (auto it = f.begin(); it != f.end();) it = it->second == 0 ? f.erase(it) : std::next(it);
            return f;
        };
        const auto impresso = lines("LAIH33", sel, "Apres");
        EXPECT_EQ(footers(impresso, "Total do Gestor", "Total do Município", 0), apres);
        EXPECT_EQ(semZeros(footers(impresso, "Total do Gestor", "Total do Município", 1)), semZeros(aprov));
        EXPECT_EQ(semZeros(footers(impresso, "Total do Gestor", "Total do Município", 7)), semZeros(total));
    }
}

// A hospital its manager has not registered in the month (the fixture's kSemCadastro, in 201203)
// counts like any other in every report of approved AIHs and values, under the municipality
// "** NAO ENCONTRADO **": for the municipal manager, the approved AIH count and value each report prints
// are the month's, read here on their own. The approved value is that of the procedure lines
// (LAIH13, LAIH29, LAIH32) or of the value lines (LAIH30 and LAIH33 its six classes, LAIH35 all).
TEST_F(ApprovedInvariants, HospitalSemCadastroContaEmTodos) {
    const std::string mes = "201203";
    const Sel sel{"gestor municipal", m::kMunicipal, "", ""};
    const std::string naoEncontrado = "** NAO ENCONTRADO **";
    // An aggregate over rows of the municipal manager in the month (of one CNES when given), in
    // hundredths: counts are read from the pages the same way as amounts.
    auto numero = [this](const std::string& agregado, const std::string& linhas, const std::string& cnes) {
        db::Params p{{"c", std::string("201203")}, {"g", m::kMunicipal}};
        std::string w;
        if (!cnes.empty()) w = " where cnes = :h", p.emplace_back("h", cnes);
        auto rs = s.query("select " + agregado + " from (" + linhas + ")" + w, p);
        rs.next();
        const std::int64_t v = rs.isNull(0) ? 0 : std::llround(rs.real(0) * 100);
        rs.close();
        s.commit();
        return v;
    };
    const std::string aprovadas = "select a.ah_cnes cnes from tb_haih a where a.ah_cmpt = :c and a.ah_oe_gestor = :g "
                                  "and a.ah_situacao = '0'";
    const std::string valorPa = "select p.pa_cnes cnes, p.pa_valor v from tb_hpa p join tb_haih a on a.ah_oe_gestor = "
                                "p.pa_oe_gestor and a.ah_cmpt = p.pa_cmpt and a.ah_seq = p.pa_seq_princ where "
                                "a.ah_cmpt = :c and a.ah_oe_gestor = :g and a.ah_situacao = '0'";
    const std::string valorLa = "select l.la_cnes cnes, l.la_valor v from tb_hla l where l.la_cmpt = :c and "
                                "l.la_oe_gestor = :g";
    const std::string valorLa6 = valorLa + " and l.la_ind_tipo_valor || l.la_ind_rateio || l.la_ind_prestador in "
                                           "('111', '112', '211', '212', '221', '222')";
    const std::int64_t n = numero("count(*)", aprovadas, ""), pa = numero("sum(v)", valorPa, ""),
                       la6 = numero("sum(v)", valorLa6, ""), la = numero("sum(v)", valorLa, "");
    const std::int64_t nSem = numero("count(*)", aprovadas, m::kSemCadastro),
                       paSem = numero("sum(v)", valorPa, m::kSemCadastro),
                       la6Sem = numero("sum(v)", valorLa6, m::kSemCadastro);
    ASSERT_GT(nSem, 0);
    ASSERT_GT(paSem, 0);
    ASSERT_GT(la6Sem, 0);
    const std::string g = m::kMunicipal, semCadastro = g + "|" + naoEncontrado;
    auto linhas = [&](const char* code, const char* heads) {
        const auto r = m::executa(s, code, sel, mes);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r)) << code;
        if (const auto* pr = std::get_if<PreparedReport>(&r)) return test::printedLines(*pr, heads);
        return std::vector<std::string>{};
    };

    // LAIH13: the approved medium and high values of the manager's line.
    std::int64_t laih13 = -1;
    for (const auto& l : linhas("LAIH13", "Apresentado"))
        if (startsWith(l, "Total | ")) laih13 = column(l, 2) + column(l, 6);
    EXPECT_EQ(laih13, pa) << "LAIH13";

    // LAIH29: the AIHs and the value of the manager's total.
    std::int64_t laih29Aihs = -1, laih29Valor = -1;
    {
        const auto r = m::executa(s, "LAIH29", sel, mes);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        bool total = false;
        for (const auto& l : test::lines::linesOf(std::get<PreparedReport>(r))) {
            const auto& t = l.texts;
            if (t.front() == "TOTAL DO GESTOR:") total = true;
            else if (total && t.size() == 7 && t[2].rfind("R$ ", 0) == 0) {
                laih29Aihs = cents(t[1]);
                laih29Valor = cents(t[6]);
                total = false;
            }
        }
    }
    EXPECT_EQ(laih29Aihs, n) << "LAIH29";
    EXPECT_EQ(laih29Valor, pa) << "LAIH29";

    // LAIH30: the six classes of the manager and of the hospital without registration.
    const auto laih30 = footers(linhas("LAIH30", "Forma de Organização:"), "Total do Gestor", "Total do Município", 6);
    EXPECT_EQ(laih30.count(g) ? laih30.at(g) : -1, la6) << "LAIH30";
    EXPECT_EQ(laih30.count(semCadastro) ? laih30.at(semCadastro) : -1, la6Sem) << "LAIH30";

    // LAIH32: every approved AIH, one line each, and its value.
    const auto l32 = linhas("LAIH32", "Média");
    std::int64_t aihs32 = 0;
    for (const auto& l : l32)
        if (l.size() > 13 && std::isdigit(static_cast<unsigned char>(l[0]))) aihs32 += 100;
    EXPECT_EQ(aihs32, n) << "LAIH32";
    const auto laih32 = footers(l32, "TOTAL DO GESTOR", "TOTAL DO MUNICÍPIO", 0);
    EXPECT_EQ(laih32.count(g) ? laih32.at(g) : -1, pa) << "LAIH32";
    EXPECT_EQ(laih32.count(semCadastro) ? laih32.at(semCadastro) : -1, paSem) << "LAIH32";

    // LAIH33: the approved AIHs and the six classes, of the manager and of the hospital.
    const auto l33 = linhas("LAIH33", "Apres");
    for (const auto& [col, todo, sem] : {std::tuple{1, n, nSem}, std::tuple{7, la6, la6Sem}}) {
        const auto f = footers(l33, "Total do Gestor", "Total do Município", col);
        EXPECT_EQ(f.count(g) ? f.at(g) : -1, todo) << "LAIH33 " << col;
        EXPECT_EQ(f.count(semCadastro) ? f.at(semCadastro) : -1, sem) << "LAIH33 " << col;
    }

    // LAIH35: the manager's values without and with contract.
    std::int64_t laih35 = -1;
    for (const auto& l : linhas("LAIH35", "SEM CONTRATO"))
        if (startsWith(l, "Total | ")) laih35 = column(l, 0) + column(l, 1);
    EXPECT_EQ(laih35, la) << "LAIH35";
}

} // namespace
