// Presented × programmed × approved on a consolidated database like a real one (two managers
// sharing CNES numbers, three months loaded), copied and given ceilings with validities that
// start and end between the months: the municipal manager programs by specialty, the state one
// whole hospitals. For a table of selections, every manager total and municipality subtotal
// printed equals what the month's rows give, read here on their own.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/printed_lines.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

using Sel = m::Selecao;

// Each selection is a name, then a manager, a municipality code and a CNES; an empty field leaves
// that list unfiltered, as the expected totals below read it.
const std::vector<Sel> kSelecoes = {
    {"mes inteiro", "", "", ""},
    {"gestor estadual", m::kEstadual, "", ""},
    {"gestor municipal", m::kMunicipal, "", ""},
    {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
    {"municipal + hospital comum", m::kMunicipal, m::kMun, "2000000"},
    {"so o hospital comum", "", "", "2000000"},
};

// "1.234,56" -> cents
std::int64_t cents(const std::string& s) {
    // Dots are dropped as thousands separators and the comma becomes the decimal point before
    // parsing: "1.234,56" becomes "1234.56", which rounds to 123456 cents.
    std::string t;
    for (char c : s)
        if (c == ',') t += '.';
        else if (c != '.') t += c;
    // An empty field counts as zero, which keeps std::stod from throwing on a column that printed
    // nothing.
    return t.empty() ? 0 : std::llround(std::stod(t) * 100);
}

// Returns the text after the " | N:" tag up to the next " | ", or to the end of the line when the
// column is the last one; a column missing from the line gives "".
std::string columnText(const std::string& line, int col) {
    const std::string tag = " | " + std::to_string(col) + ":";
    const auto at = line.find(tag);
    if (at == std::string::npos) return "";
    const auto from = at + tag.size();
    // When no later separator exists, the length npos - from runs past the end of the line, and
    // substr clamps it to the end.
    return line.substr(from, line.find(" | ", from) - from);
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Presented, programmed and approved, medium then high (cents), and whether each percentage
// printed.
struct Medidas {
    // Indices 0 to 2 hold medium presented, programmed and approved, and 3 to 5 the same for high,
    // matching printed columns 0, 1, 2, 4, 5 and 6.
    std::array<std::int64_t, 6> v{};
    // Only whether columns 3 and 7 printed is compared; their percentage values are never parsed.
    std::array<bool, 2> perc{};
    bool operator==(const Medidas&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Medidas& x) {
    for (auto c : x.v) o << c << " ";
    return o << "perc " << x.perc[0] << x.perc[1];
}

// Manager ("G") and manager + municipality ("G|name") totals as printed.
std::map<std::string, Medidas> totais(const std::vector<std::string>& lines) {
    std::map<std::string, Medidas> out;
    std::string gestor, mun;
    auto medidas = [](const std::string& l) {
        Medidas x;
        const int cols[6] = {0, 1, 2, 4, 5, 6};
        for (int i = 0; i < 6; ++i) x.v[static_cast<std::size_t>(i)] = cents(columnText(l, cols[i]));
        x.perc = {!columnText(l, 3).empty(), !columnText(l, 7).empty()};
        return x;
    };
    for (const auto& l : lines) {
        // The manager code is the ten characters after "Gestor : ", so "Gestor : E350000000 - SES
        // SAO PAULO" gives "E350000000". The last municipality name seen keys the following "Total
        // do Município" line, and "Total do CNES" lines are not kept.
        if (startsWith(l, "Gestor : ")) gestor = l.substr(9, 10);
        else if (startsWith(l, "Municipio: ")) mun = l.substr(std::string("Municipio: ").size());
        else if (startsWith(l, "Total | ")) out[gestor] = medidas(l);
        else if (startsWith(l, "Total do Município | ")) out[gestor + "|" + mun] = medidas(l);
    }
    return out;
}

class ApresentadoProgramadoInvariants : public ::testing::Test {
protected:
    // The scratch directory and the database copy live for the whole suite, so every test reads
    // the ceilings written once in SetUpTestSuite.
    static inline test::ScratchDir dir;
    static inline std::string file;
    const std::string cmpt = "201202";

    static void SetUpTestSuite() {
        file = (dir / "meses_com_tetos.fdb").string();
        // The database from m::database() is copied into the scratch directory, so the deletes and
        // inserts below change only the copy.
        std::filesystem::copy_file(m::database(), file, std::filesystem::copy_options::overwrite_existing);
        db::ConnectParams p;
        p.database = file;
        db::Session s(p);
        // The state manager: whole-hospital ceilings, the month's and the next months' apart.
        s.exec("delete from tb_teto where te_oe_gestor = :g", {{"g", m::kEstadual}});
        std::vector<std::string> hospitais;
        {
            // Each hospital registered in 201202 is stored as its manager code followed by its
            // CNES; the loop splits them back assuming a ten-character manager code.
            auto rs = s.query("select distinct ha_oe_gestor, ha_cnes from tb_ha where ha_cmpt_ini <= '201202' and ha_cmpt_fim >= '201202'");
            while (rs.next()) hospitais.push_back(rtrim(rs.text(0)) + rtrim(rs.text(1)));
        }
        // Inserts one ceiling row: specialty 0 stands for the whole hospital, the complexity is
        // "02" or "03", the validity runs from ini to fim inclusive, and the value is in reais.
        auto teto = [&s](const std::string& g, const std::string& c, int esp, const char* cx, const char* ini,
                         const char* fim, double v) {
            s.exec("insert into tb_teto (te_oe_gestor, te_cnes, te_el_cod, te_complexidade, te_cmpt_ini, te_cmpt_fim, "
                   "te_valor, te_no_arq_remessa) values (:g, :c, :e, :cx, :i, :f, :v, 'R')",
                   {{"g", g}, {"c", c}, {"e", std::int64_t{esp}}, {"cx", std::string(cx)}, {"i", std::string(ini)},
                    {"f", std::string(fim)}, {"v", v}});
        };
        // n numbers the hospitals, so each one's ceilings differ (1000 × n, 500 × n and so on),
        // and a total that took another hospital's ceiling would not match.
        int n = 0;
        for (const auto& h : hospitais) {
            const std::string g = h.substr(0, 10), c = h.substr(10);
            ++n;
            if (g == m::kEstadual) {
                // Only this ceiling and the "03" one cover 201202; the 77777 ceiling starts the
                // month after and must never appear in a total.
                teto(g, c, 0, "02", "201201", "201202", 1000.0 * n);
                teto(g, c, 0, "02", "201203", "999999", 77777.0);
                teto(g, c, 0, "03", "200801", "999999", 500.0 * n);
            } else {
                // The municipal manager keeps its specialty-1 ceilings and gains the specialty
                // its AIHs have.
                teto(g, c, 3, "02", "200801", "201201", 88888.0);
                teto(g, c, 3, "02", "201202", "999999", 700.0 * n);
                teto(g, c, 3, "03", "201202", "201202", 300.0 * n);
            }
        }
        // A specialty the month's code table does not describe, on some of the municipal
        // manager's admissions.
        s.exec("update tb_haih set ah_especialidade = '05' where ah_oe_gestor = :g and mod(ah_seq, 7) = 0",
               {{"g", m::kMunicipal}});
        s.commit();
        ASSERT_GE(n, 4) << "hospitals given ceilings";
    }

    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = file;
        return p;
    }
    // Each test opens its own session on the copy; file is static and set in SetUpTestSuite, which
    // runs before any test object is built.
    db::Session s{params()};

    std::vector<std::string> lines(const Sel& sel) {
        const auto r = m::executa(s, "LAIH13", sel, cmpt);
        // Any other result, such as an empty one, gives no lines, so the totals comparison then
        // fails against non-empty expectations.
        if (const auto* pr = std::get_if<PreparedReport>(&r)) return test::printedLines(*pr, "Apresentado");
        return {};
    }
};

TEST_F(ApresentadoProgramadoInvariants, TotaisDoGestorEDoMunicipio) {
    using Chave = std::tuple<std::string, std::string, int, int>;  // manager, CNES, specialty, class
    // Any complexity other than "03", including "00" and "01", counts in the medium class 2.
    auto classe = [](const std::string& cx) { return cx == "03" ? 3 : 2; };
    std::map<Chave, std::int64_t> aprovado, apresentado, programado;
    // Runs a query for the month and sums column 4 in cents by manager, CNES, specialty and class;
    // rows that repeat a key add up.
    auto soma = [this](const char* sql, std::map<Chave, std::int64_t>& out, auto&& cls) {
        auto rs = s.query(sql, {{"c", cmpt}});
        while (rs.next())
            out[{rtrim(rs.text(0)), rtrim(rs.text(1)), static_cast<int>(std::stoi(rtrim(rs.text(2)))),
                 cls(rtrim(rs.text(3)))}] += std::llround(rs.real(4) * 100);
    };
    // Approved amounts are the procedure values whose main admission has situação '0' in the
    // month.
    soma("select p.pa_oe_gestor, p.pa_cnes, a.ah_especialidade, a.ah_complexidade, p.pa_valor from tb_hpa p "
         "join tb_haih a on a.ah_oe_gestor = p.pa_oe_gestor and a.ah_cmpt = p.pa_cmpt and a.ah_seq = p.pa_seq_princ "
         "where p.pa_cmpt = :c and a.ah_situacao = '0'",
         aprovado, classe);
    // Presented amounts are the prévia values of every admission in the month, with no situação
    // filter, so a rejected admission still counts as presented.
    soma("select a.ah_oe_gestor, a.ah_cnes, a.ah_especialidade, a.ah_complexidade, v.vprv_valor from tb_haih a "
         "join tb_hvprv v on v.vprv_oe_gestor = a.ah_oe_gestor and v.vprv_cmpt = a.ah_cmpt and "
         "v.vprv_seq_princ = a.ah_seq and v.vprv_num_aih = a.ah_num_aih and v.vprv_cnes = a.ah_cnes "
         "where a.ah_cmpt = :c",
         apresentado, classe);
    // Programmed amounts are the ceilings whose validity covers the month; te_el_cod 0 keys the
    // whole-hospital ceilings.
    soma("select te_oe_gestor, te_cnes, te_el_cod, te_complexidade, te_valor from tb_teto "
         "where te_cmpt_ini <= :c and te_cmpt_fim >= :c",
         programado, [](const std::string& cx) { return cx == "03" ? 3 : 2; });
    // The hospital's municipality as its manager registered it in the month, and its name.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> municipio;
    {
        auto rs = s.query("select h.ha_oe_gestor, h.ha_cnes, h.ha_mn_cod, m.mun_nome from tb_ha h join tb_mun m "
                          "on m.mun_cod = h.ha_mn_cod where h.ha_cmpt_ini <= :c and h.ha_cmpt_fim >= :c",
                          {{"c", cmpt}});
        while (rs.next())
            municipio[{rtrim(rs.text(0)), rtrim(rs.text(1))}] = {rtrim(rs.text(2)), rtrim(rs.text(3))};
    }
    s.commit();
    ASSERT_GT(aprovado.size(), 4u);

    for (const auto& sel : kSelecoes) {
        SCOPED_TRACE(sel.name);
        std::map<std::string, std::array<std::int64_t, 6>> esperado;
        std::set<std::tuple<std::string, std::string, int>> linhas;  // manager, CNES, specialty
        std::set<std::pair<std::string, std::string>> hospitais;
        // Approved amounts decide what appears: a manager, municipality, hospital or specialty is
        // expected only when it has approved amounts under the selection.
        for (const auto& [k, v] : aprovado) {
            const auto& [g, c, esp, cls] = k;
            // at() throws if an approved hospital has no registration in the month, which fails
            // the test instead of skipping the row.
            const auto [mun, nome] = municipio.at({g, c});
            if ((!sel.gestor.empty() && g != sel.gestor) || (!sel.mun.empty() && mun != sel.mun) ||
                (!sel.cnes.empty() && c != sel.cnes))
                continue;
            // Each amount goes both to the manager total and to its municipality subtotal, at
            // index 2 for medium or 5 for high.
            for (const std::string& chave : {g, g + "|" + nome}) esperado[chave][cls == 3 ? 5 : 2] += v;
            linhas.insert({g, c, esp});
            hospitais.insert({g, c});
        }
        // Adds one line's programmed and presented amounts to both totals for each class: index
        // base + 1 takes the ceiling and index base takes the presented amount.
        auto credita = [&](const std::string& g, const std::string& c, int esp) {
            const std::string nome = municipio.at({g, c}).second;
            for (int cls : {2, 3}) {
                const Chave k{g, c, esp, cls};
                const int base = cls == 3 ? 3 : 0;
                for (const std::string& chave : {g, g + "|" + nome}) {
                    esperado[chave][base + 1] += programado.count(k) ? programado.at(k) : 0;
                    if (esp == 0) {
                        // The hospital's whole ceiling takes the presented amounts of all its
                        // specialties.
                        for (const auto& [pk, pv] : apresentado)
                            if (std::get<0>(pk) == g && std::get<1>(pk) == c && std::get<3>(pk) == cls)
                                esperado[chave][base] += pv;
                    } else if (programado.count(k) && apresentado.count(k)) {
                        // A specialty line takes its presented amount only when it has a ceiling
                        // of that class; presented amounts without one are left out of the totals.
                        esperado[chave][base] += apresentado.at(k);
                    }
                }
            }
        };
        // The municipal manager is credited per specialty line and the state manager per hospital;
        // any other manager keeps only its approved amounts.
        for (const auto& [g, c, esp] : linhas)
            if (g == m::kMunicipal) credita(g, c, esp);
        for (const auto& [g, c] : hospitais)
            if (g == m::kEstadual) credita(g, c, 0);

        std::map<std::string, Medidas> quer;
        for (const auto& [k, v] : esperado) {
            Medidas x;
            x.v = v;
            // A percentage is expected exactly where the class has a programmed amount greater
            // than zero.
            x.perc = {v[1] > 0, v[4] > 0};
            quer[k] = x;
        }
        ASSERT_FALSE(quer.empty());
        // Every total must include some ceiling, so each selection reaches programmed values.
        for (const auto& [k, x] : quer) EXPECT_GT(x.v[1] + x.v[4], 0) << k << ": no ceiling counted";
        // Only manager totals and municipality subtotals are compared, as maps, so the order in
        // which they print does not matter.
        EXPECT_EQ(totais(lines(sel)), quer);
    }
}

// The municipal manager programs by specialty: one line per hospital and specialty of its approved
// AIHs, labelled with the specialty's description in the month or, without one, its code.
TEST_F(ApresentadoProgramadoInvariants, LinhasDeEspecialidadeComRotulo) {
    // A multiset is used because two hospitals with the same specialty print two lines with the
    // same label.
    std::multiset<std::string> esperado;
    std::set<std::string> rotulos;
    {
        auto rs = s.query("select distinct a.ah_cnes, a.ah_especialidade, (select max(d.c_d_descricao) from tb_c_d d "
                          "where d.c_d_cod_tab = '0007' and d.c_d_cod_item = a.ah_especialidade and d.c_d_cmpt_ini <= "
                          ":c and d.c_d_cmpt_fim >= :c) from tb_haih a where a.ah_cmpt = :c and a.ah_situacao = '0' "
                          "and a.ah_oe_gestor = :g",
                          {{"c", cmpt}, {"g", m::kMunicipal}});
        while (rs.next()) {
            // max over no description rows gives null, and the label then falls back to
            // "ESPECIALIDADE " plus the code, such as "ESPECIALIDADE 05".
            const std::string r = rs.isNull(2) ? "ESPECIALIDADE " + rtrim(rs.text(1)) : rtrim(rs.text(2));
            esperado.insert(r);
            rotulos.insert(r);
        }
        rs.close();
        s.commit();
    }
    // The specialty 05 set in SetUpTestSuite must have no description in the month, so the
    // fallback label is exercised.
    ASSERT_EQ(rotulos.count("ESPECIALIDADE 05"), 1u);
    std::multiset<std::string> impresso;
    for (const auto& l : lines({"municipal", m::kMunicipal, "", ""})) {
        const std::string primeiro = l.substr(0, l.find(" | "));
        // Lines that start with a value column or an empty label are counted too, so a specialty
        // line printed without its label fails the comparison.
        if (rotulos.count(primeiro) || startsWith(l, "0:") || startsWith(l, " | ")) impresso.insert(primeiro);
    }
    EXPECT_EQ(impresso, esperado);
}

} // namespace
