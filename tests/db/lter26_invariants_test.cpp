// The production reports by executor and credit receiver on a consolidated database like a real
// one (two managers sharing CNES and AIH numbers, three months loaded): every manager total they
// print equals an aggregate written here over the history tables, for a table of selections and
// each loaded month; and the month's approved production splits among the reports that account
// for its lines, the rest being the lines no report accounts for.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/lter/producao.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"
#include "support/printed_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <regex>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

// What a report lists, as conditions on a procedure line p of an approved AIH of the month, and
// whether it prints SP and SH apart or one value.
struct Relatorio {
    // Report code handed to runReport; also the key matched against the codes the classification
    // returns.
    const char* code;
    // SQL fragment over the line alias p, appended unparenthesized after an "and" in esperado and
    // in the LTER19 ordering query, so any "or" must stay inside parentheses, as in LTER17.
    const char* condicao;
    // Chooses the total-line shape: two money cells (SP then SH) when true, one otherwise;
    // impresso and esperado both follow it.
    bool spSh;
};

const char* const kProprio = "p.pa_credito_doc = '00000000' || p.pa_cnes";

// Built once on first call; the TotaisDeGestor test runs every entry against every month and
// selection.
const std::vector<Relatorio>& relatorios() {
    static const std::vector<Relatorio> r = {
        {"LTER14", "p.pa_pj_ident = '0' and p.pa_pf_ident in ('1','2') and p.pa_credito_ident in ('1','2')", true},
        {"LTER16", "p.pa_pj_ident = '3' and p.pa_pf_ident = '0' and p.pa_credito_ident = '3'", true},
        {"LTER22", "p.pa_pj_ident = '5' and p.pa_pj_doc <> '0000000' || p.pa_cnes and p.pa_credito_ident = '5' and "
                   "p.pa_credito_doc = '0' || p.pa_pj_doc", true},
        {"LTER15", "p.pa_pj_ident = '3' and p.pa_pf_ident = '0' and p.pa_credito_doc = '00000000' || p.pa_cnes", false},
        {"LTER21", "p.pa_pj_ident = '5' and p.pa_pj_doc <> '0000000' || p.pa_cnes and "
                   "p.pa_credito_doc = '00000000' || p.pa_cnes", false},
        {"LTER18", "p.pa_pj_ident = '5' and p.pa_pj_doc = '0000000' || p.pa_cnes and p.pa_credito_ident = '5' and "
                   "p.pa_credito_doc = '00000000' || p.pa_cnes", false},
        {"LTER19", "p.pa_pj_ident = '0' and p.pa_pf_doc <> '000000000000000' and p.pa_credito_ident = '5' and "
                   "p.pa_credito_doc = '00000000' || p.pa_cnes", true},
        {"LTER23", "p.pa_pj_ident = '5' and p.pa_pj_doc = '0000000' || p.pa_cnes and p.pa_pf_doc <> '000000000000000' "
                   "and p.pa_credito_ident = '5' and p.pa_credito_doc = '00000000' || p.pa_cnes", true},
        {"LTER20", "p.pa_valor > 0 and p.pa_pf_doc <> '000000000000000' and p.pa_pj_doc in (select substring(t.tc_doc "
                   "from 2 for 14) from tb_tc t where t.tc_oe_gestor = p.pa_oe_gestor and t.tc_ident = p.pa_pj_ident "
                   "and t.tc_tipo = '4' and t.tc_cmpt_ini <= p.pa_cmpt and t.tc_cmpt_fim >= p.pa_cmpt)", false},
        {"LTER17", "p.pa_valor > 0 and p.pa_credito_ident = '5' and p.pa_credito_doc = '00000000' || p.pa_cnes and "
                   "((p.pa_pf_ident in ('1','2') and p.pa_pj_ident = '0') or (p.pa_pj_ident in ('3','5') and "
                   "p.pa_pj_doc <> '0000000' || p.pa_cnes))", true},
    };
    return r;
}

using Sel = m::Selecao;

// Each entry is name, manager, municipality, CNES; an empty field means no restriction, and a
// field counts only when the fields before it are set.
const std::vector<Sel>& selections() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"estadual + municipio do municipal", m::kEstadual, m::kMun, ""},
        {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
        {"municipal + hospital comum", m::kMunicipal, m::kMun, "2000000"},
        {"estadual + hospital comum", m::kEstadual, m::kMun, "2000000"},
        {"municipio sem gestor", "", m::kMun, ""},
    };
    return s;
}

// SP, SH and all values of a manager, in cents.
struct Soma {
    // For SP/SH reports all three are filled, with valor = sp + sh; for single-value reports only
    // valor is filled and sp, sh stay 0, so both sides must fill the same fields.
    long long sp = 0, sh = 0, valor = 0;
    // Compares all three fields, so a printed SP/SH split that differs from the aggregate fails
    // even when the sums agree.
    bool operator==(const Soma&) const = default;
};

class LterInvariantes : public ::testing::Test {
protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    // The selection nesting mirrors esperado: a hospital is passed only with a municipality, a
    // municipality with a manager, except the lone municipality below.
    RunResult run(const std::string& code, const Sel& sel, const std::string& cmpt, OptionValues o = {}) {
        RunContext ctx{s};
        ctx.selection.cmpt = cmpt;
        if (!sel.gestor.empty()) {
            ctx.selection.gestor = {sel.gestor, true};
            if (!sel.mun.empty()) {
                ctx.selection.municipio = {sel.mun, true};
                if (!sel.cnes.empty()) ctx.selection.hospital = {sel.cnes, true};
            }
        } else if (!sel.mun.empty()) {
            // esperado adds no filter in this case, so "municipio sem gestor" must print the same
            // totals as the whole month.
            ctx.selection.municipio = {sel.mun, true};  // counts only under a chosen manager
        }
        ctx.cmptAberta = m::kAberta;
        ctx.caption = code;
        ctx.options = std::move(o);
        // Fixed print time, so every run prints the same header regardless of when the test runs.
        ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
        return runReport(code, ctx);
    }

    // The manager totals as printed: the amounts of each "TOTAL GESTOR" line, under the manager
    // whose code the pages printed last.
    static std::map<std::string, Soma> impresso(const PreparedReport& r, bool spSh) {
        std::map<std::string, Soma> out;
        std::string gestor;
        // Captures the manager code after either header spelling, up to the first space before " -
        // ".
        const std::regex cod("^(Gestor: |GESTOR : )(\\S+) - ");
        // gestor carries over from row to row, so each total line is credited to the latest header
        // seen in page order.
        for (const auto& row : test::printedRows(r)) {
            for (const auto& t : row.texts) {
                std::smatch mm;
                // Headers are scanned before the total check, so a header on the same row as a
                // total already applies to that total.
                if (std::regex_search(t, mm, cod)) gestor = mm[2];
            }
            if (row.texts.empty() || !std::regex_search(row.texts.front(), std::regex("^(TOTAL GESTOR|T O T A L +GESTOR)")))
                continue;
            std::vector<long long> v;
            for (const auto& t : row.texts)
                if (test::looksLikeMoney(t)) v.push_back(test::printedCents(t));
            EXPECT_FALSE(gestor.empty());
            // Assignment, not accumulation: if one manager printed two total lines, only the last
            // is kept.
            Soma& sm = out[gestor];
            if (spSh) {
                EXPECT_EQ(v.size(), 2u);
                // valor is derived as v[0] + v[1], the same way esperado derives it, so the
                // comparison holds SP and SH separately.
                if (v.size() == 2) sm = {v[0], v[1], v[0] + v[1]};
            } else {
                EXPECT_EQ(v.size(), 1u);
                if (v.size() == 1) sm.valor = v[0];
            }
        }
        return out;
    }

    std::map<std::string, Soma> esperado(const Relatorio& rel, const Sel& sel, const std::string& cmpt, bool spSh) {
        std::string sql =
            "select p.pa_oe_gestor, sum(case when p.pa_ind_tipo_valor = '2' then p.pa_valor else 0 end), "
            "sum(case when p.pa_ind_tipo_valor = '1' then p.pa_valor else 0 end), sum(p.pa_valor) "
            "from tb_hpa p join tb_haih a on a.ah_oe_gestor = p.pa_oe_gestor and a.ah_seq = p.pa_seq_princ and "
            "a.ah_cmpt = p.pa_cmpt where a.ah_situacao = '0' and p.pa_cmpt = :c and ";
        sql += rel.condicao;
        db::Params ps{{"c", cmpt}};
        // Same nesting as run: the municipality filters the AIH's hospital municipality, the CNES
        // filters the procedure line.
        if (!sel.gestor.empty()) {
            sql += " and p.pa_oe_gestor = :g";
            ps.emplace_back("g", sel.gestor);
            if (!sel.mun.empty()) {
                sql += " and a.ah_mun_hosp = :m";
                ps.emplace_back("m", sel.mun);
                if (!sel.cnes.empty()) {
                    sql += " and p.pa_cnes = :h";
                    ps.emplace_back("h", sel.cnes);
                }
            }
        }
        // One row per manager with matching lines; none match gives an empty map, which must meet
        // an EmptyResult.
        sql += " group by 1";
        std::map<std::string, Soma> out;
        auto rs = s.query(sql, ps);
        while (rs.next()) {
            // Rounds to the nearest cent: a sum read as 1.0999999 gives 110, where truncation
            // would give 109.
            auto cents = [&](int i) { return static_cast<long long>(std::llround(rs.real(i) * 100)); };
            Soma sm;
            if (spSh) sm = {cents(1), cents(2), cents(1) + cents(2)};
            else sm.valor = cents(3);
            // Trimmed so the key matches the code the header regex captures, which contains no
            // spaces.
            out[trim(rs.text(0))] = sm;
        }
        return out;
    }
};

TEST_F(LterInvariantes, TotaisDeGestorIguaisAoAgregado) {
    int comValores = 0;
    for (const auto& cmpt : m::kMeses)
        for (const auto& rel : relatorios())
            for (const auto& sel : selections()) {
                const auto exp = esperado(rel, sel, cmpt, rel.spSh);
                // One default option set; LTER20 also runs grouped by cooperative, and both
                // groupings must print the same totals.
                std::vector<OptionValues> opcoes(1);
                if (std::string(rel.code) == "LTER20") opcoes.emplace_back().set("agrupamento", "cooperativa");
                for (const auto& o : opcoes) {
                    const auto r = run(rel.code, sel, cmpt, o);
                    std::map<std::string, Soma> got;
                    // An empty result must carry the "Não há Registro." message and leaves got
                    // empty, so exp must be empty too.
                    if (const auto* p = std::get_if<PreparedReport>(&r)) got = impresso(*p, rel.spSh);
                    else EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há Registro.");
                    EXPECT_EQ(got, exp) << rel.code << " " << sel.name << " " << cmpt;
                    // Counted per run, so each LTER20 selection with values counts twice.
                    if (!exp.empty()) ++comValores;
                }
            }
    // Every report printed figures for most selections of the fixture.
    EXPECT_GT(comValores, 200);
}

// The month's approved production split by the classification of each line: the reports that
// account for a class print its value, every line once; the lines of no report are counted.
TEST_F(LterInvariantes, AProducaoDoMesSeRepartePelosRelatorios) {
    for (const auto& cmpt : m::kMeses) {
        std::map<std::string, long long> porRelatorio;  // "" for no report
        // The last column counts the tb_tc rows of type '4' whose document is '0' plus the line's
        // company document and that are valid in the month; a company registered twice counts 2,
        // but only > 0 is passed on.
        auto rs = s.query(
            "select p.pa_pf_ident, p.pa_pf_doc, p.pa_pj_ident, p.pa_pj_doc, p.pa_credito_ident, p.pa_credito_doc, "
            "p.pa_cnes, p.pa_valor, (select count(*) from tb_tc t where t.tc_oe_gestor = p.pa_oe_gestor and "
            "t.tc_ident = p.pa_pj_ident and t.tc_doc = '0' || p.pa_pj_doc and t.tc_tipo = '4' and "
            "t.tc_cmpt_ini <= p.pa_cmpt and t.tc_cmpt_fim >= p.pa_cmpt) from tb_hpa p join tb_haih a on "
            "a.ah_oe_gestor = p.pa_oe_gestor and a.ah_seq = p.pa_seq_princ and a.ah_cmpt = p.pa_cmpt "
            "where a.ah_situacao = '0' and p.pa_cmpt = :c",
            {{"c", cmpt}});
        long long total = 0;
        while (rs.next()) {
            lter::LinhaProducao l{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5), rs.text(6),
                                  rs.integer(8) > 0};
            // Each line is rounded to cents before summing, so total and the per-report sums add
            // the same integers.
            const long long v = std::llround(rs.real(7) * 100);
            porRelatorio[lter::relatorioDaClasse(lter::classifica(l))] += v;
            total += v;
        }
        long long impressoTotal = 0;
        for (const auto& [code, v] : porRelatorio) {
            // The "" key collects the lines no report accounts for; there is no report to run for
            // them.
            if (code.empty()) continue;
            const auto r = run(code, selections()[0], cmpt);
            ASSERT_TRUE(std::holds_alternative<PreparedReport>(r)) << code;
            long long t = 0;
            // True for the codes with spSh set in relatorios(); either way sm.valor holds the
            // whole line total.
            for (const auto& [g, sm] : impresso(std::get<PreparedReport>(r), code == "LTER14" || code == "LTER16" ||
                                                                              code == "LTER22" || code == "LTER19"))
                t += sm.valor;
            EXPECT_EQ(t, v) << code << " " << cmpt;
            impressoTotal += t;
        }
        // Fails if any of those reports had no line in a month.
        EXPECT_EQ(porRelatorio.size(), 8u) << cmpt;  // the seven reports and the lines of none
        // Printed totals plus the unaccounted lines must equal the month, so no line is dropped or
        // counted twice.
        EXPECT_EQ(impressoTotal + porRelatorio[""], total) << cmpt;
        auto reais = [](long long c) {
            // Pads the cents to two digits: c = 12345 gives "123,45", c = 5 gives 100 + 5 = "105",
            // then "05", so "0,05".
            const std::string cents = std::to_string(100 + c % 100).substr(1);
            return std::to_string(c / 100) + "," + cents;
        };
        std::cout << "[ lter ] " << cmpt << ": producao aprovada " << reais(total) << "; sem relatorio "
                  << reais(porRelatorio[""]) << "\n";
    }
}

// Under a professional the hospitals come by municipality, then CNES: the state manager's
// professionals work in hospitals of two municipalities whose CNES order is the other way round.
TEST_F(LterInvariantes, ProfissionalHospitaisPorMunicipioDepoisCnes) {
    // Reuses LTER19's condition so the expected order covers exactly the lines that report lists.
    const auto lter19 = std::find_if(relatorios().begin(), relatorios().end(),
                                     [](const Relatorio& r) { return std::string(r.code) == "LTER19"; });
    ASSERT_NE(lter19, relatorios().end());
    int foraDaOrdemDoCnes = 0;
    for (const auto& cmpt : m::kMeses) {
        SCOPED_TRACE(cmpt);
        std::vector<std::string> esperado;
        std::string anterior;
        // Distinct manager, identifier kind, document, municipality and CNES, ordered that way:
        // municipality comes before CNES within each professional.
        auto rs = s.query("select p.pa_oe_gestor, p.pa_pf_ident, p.pa_pf_doc, a.ah_mun_hosp, p.pa_cnes from tb_hpa p "
                          "join tb_haih a on a.ah_oe_gestor = p.pa_oe_gestor and a.ah_seq = p.pa_seq_princ and "
                          "a.ah_cmpt = p.pa_cmpt where a.ah_situacao = '0' and p.pa_cmpt = :c and " +
                              std::string(lter19->condicao) + " group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5",
                          {{"c", cmpt}});
        while (rs.next()) {
            // The key leaves out the identifier kind, matching what the pages print: the manager
            // header and the PROFISSIONAL cell.
            const std::string profissional = trim(rs.text(0)) + "|" + trim(rs.text(2));
            const std::string cnes = trim(rs.text(4));
            esperado.push_back(profissional + "|" + cnes);
            // Counts a descent only within one professional: previous "E1|P|2000009" followed by
            // CNES "2000001" for E1|P adds 1.
            if (anterior.rfind(profissional + "|", 0) == 0 && anterior.substr(profissional.size() + 1) > cnes)
                ++foraDaOrdemDoCnes;
            anterior = esperado.back();
        }
        rs.close();
        // Closes the cursor and commits before the report queries the same session.
        s.commit();

        const auto r = run("LTER19", {"mes inteiro", "", "", ""}, cmpt);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<std::string> impresso;
        std::string gestor, profissional;
        const std::regex cod("^(Gestor: |GESTOR : )(\\S+) - ");
        for (const auto& row : test::printedRows(std::get<PreparedReport>(r))) {
            std::smatch mm;
            for (const auto& t : row.texts)
                if (std::regex_search(t, mm, cod)) gestor = mm[2];
            // Short rows are skipped only after the header scan, so a one-cell manager header
            // still sets gestor.
            if (row.texts.size() < 2) continue;
            if (row.texts[0] == "PROFISSIONAL") profissional = row.texts[1];
            // The printed professional cell must equal the trimmed document for this to match
            // esperado.
            if (row.texts[0] == "CNES") impresso.push_back(gestor + "|" + profissional + "|" + row.texts[1]);
        }
        // Compares the whole sequence, so both the order and the count of hospitals per
        // professional must match.
        EXPECT_EQ(impresso, esperado);
    }
    EXPECT_GT(foraDaOrdemDoCnes, 0);  // the fixture has hospitals where the two orders differ
}

} // namespace
