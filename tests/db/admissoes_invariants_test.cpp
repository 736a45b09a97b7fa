// Figures the births, elective surgery and paediatric cardiac surgery reports print on a
// consolidated database like a real one (two managers sharing CNES and AIH numbers, three months
// loaded): every manager and municipality total, and every establishment line, equals an
// aggregate over the history tables written here, for a table of selections. The elective and
// cardiac reports read a private copy in which a third of the AIH numbers have "5" as their
// fifth character and the months are moved into the cardiac follow-up's window with messages
// added.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih36/cirurgias_cardiacas.hpp"
#include "reports/registry.hpp"
#include "shell/format.hpp"
#include "support/months_fixture.hpp"
#include "support/report_lines.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;
using test::lines::linesOf;

// One row of the selection table; an empty field means "all" at that level.
struct Sel {
    const char* name;
    std::string gestor, mun, cnes;
    bool munOnly = false;  // a municipality chosen while the manager list stays on "all"
};

// The CNES both managers hold in the municipality of both.
const std::string kCnesComum = "2000000";

// The nested selections use the CNES held by both managers in the shared municipality. Their
// figures only come out right if the report keeps the two managers' rows apart.
const std::vector<Sel>& selections() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"estadual + outro municipio", m::kEstadual, m::kOutroMun, ""},
        {"estadual + municipio comum", m::kEstadual, m::kMun, ""},
        {"estadual + hospital comum", m::kEstadual, m::kMun, kCnesComum},
        {"municipal + hospital comum", m::kMunicipal, m::kMun, kCnesComum},
        {"municipio sem gestor", "", m::kMun, "", true},
    };
    return s;
}

// Each non-empty field becomes a chosen value (the true flag); empty fields leave that level unset
// in the Selection.
Selection selection(const Sel& s, const std::string& cmpt) {
    Selection sel;
    sel.cmpt = cmpt;
    if (!s.gestor.empty()) sel.gestor = {s.gestor, true};
    if (!s.mun.empty()) sel.municipio = {s.mun, true};
    if (!s.cnes.empty()) sel.hospital = {s.cnes, true};
    return sel;
}

// The selection's conditions on the columns of an AIH row (nested: a municipality only under a
// chosen manager, a hospital only under a chosen municipality).
std::string where(const Sel& s, db::Params& p, const std::string& gestor = "a.ah_oe_gestor",
                  const std::string& mun = "a.ah_mun_hosp", const std::string& cnes = "a.ah_cnes") {
    std::string w;
    if (!s.gestor.empty()) {
        w += " and " + gestor + " = :g";
        // Each condition's parameter is appended to p, which callers may already have given the
        // month under "c".
        p.emplace_back("g", s.gestor);
        // The municipality test sits inside the manager test. For "municipio sem gestor" no
        // condition is added at all, so the report is expected to print the whole month when a
        // municipality is chosen without a manager.
        if (!s.mun.empty()) {
            w += " and " + mun + " = :m";
            p.emplace_back("m", s.mun);
            if (!s.cnes.empty()) {
                w += " and " + cnes + " = :h";
                p.emplace_back("h", s.cnes);
            }
        }
    }
    return w;
}

class Base : public ::testing::Test {
protected:
    // Subclasses override this to run the session and reports on another database file; Copia
    // returns its private copy.
    virtual std::string file() { return m::database(); }
    db::ConnectParams params() {
        db::ConnectParams p;
        p.database = file();
        return p;
    }

    // The open month, caption and print time are fixed, so every run in the table sees the same
    // context apart from the selection.
    RunResult run(db::Session& s, const std::string& code, const Selection& sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = m::kAberta;
        ctx.caption = code;
        ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
        return runReport(code, ctx);
    }

    // Rows of a statement as text keys ("|" between the key columns) and their figures.
    static std::map<std::string, std::vector<std::string>> rows(db::Session& s, const std::string& sql,
                                                                const db::Params& p, int keys) {
        // Rows with an equal key overwrite earlier ones; every statement used here groups by its
        // key columns, so keys come out unique.
        std::map<std::string, std::vector<std::string>> out;
        auto rs = s.query(sql, p);
        while (rs.next()) {
            std::string k;
            // Key columns are right-trimmed so CHAR padding stays out of the key. For example,
            // with two key columns, a manager code X and CNES 2000000 give "X|2000000".
            for (int i = 0; i < keys; ++i) k += (i ? "|" : "") + rtrim(rs.text(i));
            std::vector<std::string> v;
            // NULL figures become "", which the births test reads as "no programmed percentage".
            for (int i = keys; i < rs.columnCount(); ++i) v.push_back(rs.isNull(i) ? "" : rtrim(rs.text(i)));
            out[k] = v;
        }
        // Closing and committing after each statement ends its read transaction before the next
        // statement or the report run.
        rs.close();
        s.commit();
        return out;
    }

    // An unknown code gives an empty name, which would then appear as such in the expected key.
    static std::string municipio(db::Session& s, const std::string& cod) {
        auto rs = s.query("select mun_nome from tb_mun where mun_cod = :c", {{"c", cod}});
        const std::string n = rs.next() ? trim(rs.text(0)) : std::string();
        rs.close();
        s.commit();
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// Births

class Partos : public Base {};

TEST_F(Partos, TotalsAndLinesEqualTheAdmissionsOfEachManager) {
    db::Session s(params());
    // Procedure codes of normal births and of caesareans. The statements count both kinds together
    // and each kind apart.
    const std::string normais = "'0310010039', '0310010047'", cesareas = "'0411010034', '0411010026', '0411010042'";
    for (const auto& cmpt : m::kMeses)
        for (const auto& sel : selections()) {
            SCOPED_TRACE(cmpt + " " + sel.name);
            db::Params p{{"c", cmpt}};
            const std::string w = where(sel, p);
            // Figures per group: all births, the normal ones and the caesareans, in that order.
            const std::string figuras =
                "count(*), sum(case when a.ah_proc_realizado in (" + normais +
                ") then 1 else 0 end), sum(case when a.ah_proc_realizado in (" + cesareas + ") then 1 else 0 end)";
            // Only AIHs of the month with situation '0' and one of the birth procedures count,
            // narrowed by the selection's conditions.
            const std::string de = " from tb_haih a where a.ah_cmpt = :c and a.ah_situacao = '0' and "
                                   "a.ah_proc_realizado in (" + normais + ", " + cesareas + ")" + w;
            const auto gestores = rows(s, "select a.ah_oe_gestor, " + figuras + de + " group by 1", p, 1);
            const auto muns = rows(s, "select a.ah_oe_gestor, a.ah_mun_hosp, " + figuras + de + " group by 1, 2", p, 2);
            // Each establishment line: its births and the manager's programmed percentage valid in
            // the month.
            const auto hospitais = rows(
                s,
                "select a.ah_oe_gestor, a.ah_cnes, " + figuras +
                    ", (select max(c.ce_percent) from tb_cesarea c where c.ce_oe_gestor = a.ah_oe_gestor and "
                    "c.ce_cnes = a.ah_cnes and c.ce_cmpt_ini <= :c and c.ce_cmpt_fim >= :c)" + de + " group by 1, 2",
                p, 2);

            std::map<std::string, std::vector<std::string>> esperado;
            // Appends the caesarean share, caesareans times 100 over the total, to two places with
            // "%". For example, 3 caesareans among 8 births give 37.5.
            auto comPercentual = [](std::vector<std::string> v) {
                v.push_back(shell::fmt::number(std::stod(v[2]) * 100.0 / std::stod(v[0]), 2) + "%");
                return v;
            };
            for (const auto& [k, v] : gestores) esperado["G|" + k] = comPercentual(v);
            // The report heads municipalities by name, so the code in the key is replaced with the
            // name from tb_mun.
            for (const auto& [k, v] : muns) {
                const auto bar = k.find('|');
                esperado["M|" + k.substr(0, bar) + "|" + municipio(s, k.substr(bar + 1))] = comPercentual(v);
            }
            for (const auto& [k, v] : hospitais) {
                // An establishment line takes the three counts and the share, then the programmed
                // percentage, which stays empty when none is valid in the month.
                auto linha = comPercentual({v[0], v[1], v[2]});
                linha.push_back(v[3].empty() ? "" : shell::fmt::number(std::stod(v[3]), 2) + "%");
                esperado["H|" + k] = linha;
            }

            // Header lines set the current manager and municipality, and each total or
            // establishment line is keyed the same way as the expected map.
            const auto r = run(s, "LAIH11", selection(sel, cmpt));
            std::map<std::string, std::vector<std::string>> impresso;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor, mun;
                for (const auto& l : linesOf(*pr)) {
                    const std::string& t0 = l.texts.front();
                    const std::vector<std::string> resto(l.texts.begin() + 1, l.texts.end());
                    // The manager code is the ten characters after "Gestor: ".
                    if (t0.rfind("Gestor: ", 0) == 0) gestor = t0.substr(8, 10);
                    else if (t0.rfind("MUNICIPIO : ", 0) == 0) mun = t0.substr(12);
                    else if (t0 == "Total do Gestor") impresso["G|" + gestor] = resto;
                    else if (t0 == "Total do municipio") impresso["M|" + gestor + "|" + mun] = resto;
                    else if (t0.size() == 7 && l.texts.size() >= 6) {
                        std::vector<std::string> v(l.texts.begin() + 2, l.texts.end());
                        if (v.size() == 4) v.push_back("");
                        impresso["H|" + gestor + "|" + t0] = v;
                    }
                }
            } else {
                // An empty result must carry the births message. The expected map must then be
                // empty as well for the comparison below to pass.
                EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há AIH de Parto.");
            }
            EXPECT_EQ(impresso, esperado);
            // With no manager chosen, the month must have births, so an empty report cannot pass
            // merely by matching an empty expectation.
            EXPECT_FALSE(esperado.empty() && sel.gestor.empty()) << "the month should have births";
        }
}

// ---------------------------------------------------------------------------------------------
// Elective and cardiac surgery: a private copy with elective numbers and cardiac messages

class Copia : public Base {
protected:
    // The copy is built once per test program: the static path stays empty until the first call,
    // which copies the months database into a scratch directory kept for the program's life and
    // rewrites it.
    static std::string& copia() {
        static test::ScratchDir dir;
        static std::string f;
        if (f.empty()) {
            f = (dir / "meses.fdb").string();
            std::filesystem::copy_file(m::database(), f);
            db::ConnectParams p;
            p.database = f;
            db::Session s(p);
            // A third of the AIH numbers (the same sequences under both managers, which share
            // numbers) become elective.
            s.exec("update tb_haih set ah_num_aih = substring(ah_num_aih from 1 for 4) || '5' || "
                   "substring(ah_num_aih from 6) where mod(ah_seq, 3) = 0");
            s.exec("update tb_hpa set pa_num_aih = substring(pa_num_aih from 1 for 4) || '5' || "
                   "substring(pa_num_aih from 6) where mod(pa_seq_princ, 3) = 0");
            // The three months become November 2010, January and April 2011.
            const std::pair<const char*, const char*> meses[] = {
                {"201201", "201011"}, {"201202", "201101"}, {"201203", "201104"}};
            // Each month is moved in the AIH, procedure and message tables alike, so joins by
            // month still match.
            for (const auto& [de, para] : meses) {
                const db::Params mp{{"de", std::string(de)}, {"para", std::string(para)}};
                s.exec("update tb_haih set ah_cmpt = :para where ah_cmpt = :de", mp);
                s.exec("update tb_hpa set pa_cmpt = :para where pa_cmpt = :de", mp);
                s.exec("update tb_haih_msg set ams_cmpt = :para where ams_cmpt = :de", mp);
            }
            // Financing, FAEC types and cardiac messages of both codes, one AIH with the message on
            // two lines.
            s.exec("update tb_haih set ah_financiamento = '04' where mod(ah_seq, 5) = 0");
            s.exec("update tb_haih set ah_financiamento = '05' where mod(ah_seq, 7) = 0");
            // FAEC type '040049' goes to sequences with remainder 1 modulo 3, which are never the
            // elective ones (remainder 0).
            s.exec("update tb_haih set ah_tipo_faec = '040049' where mod(ah_seq, 3) = 1");
            // Every AIH whose sequence is not 3 modulo 4 gets a cardiac message ('4') at index 0.
            // The code is '000002' for even sequences and '000003' for odd ones: seq 6 gets
            // '000002', seq 5 gets '000003', seq 7 gets none.
            s.exec("insert into tb_haih_msg (ams_oe_gestor, ams_tipo_msg, ams_num_aih, ams_cnes, ams_cmpt, "
                   "ams_seq_princ, ams_pa_indx, ams_cod, ams_no_arq_remessa) select ah_oe_gestor, '4', ah_num_aih, "
                   "ah_cnes, ah_cmpt, ah_seq, 0, case when mod(ah_seq, 2) = 0 then '000002' else '000003' end, "
                   "ah_no_arq_remessa from tb_haih where mod(ah_seq, 4) <> 3");
            // Messages of sequences divisible by 8 get a second line (index 1) with the same code.
            // The distinct selection in the cardiac test must count such an AIH once.
            s.exec("insert into tb_haih_msg (ams_oe_gestor, ams_tipo_msg, ams_num_aih, ams_cnes, ams_cmpt, "
                   "ams_seq_princ, ams_pa_indx, ams_cod, ams_no_arq_remessa) select ams_oe_gestor, '4', "
                   "ams_num_aih, ams_cnes, ams_cmpt, ams_seq_princ, 1, ams_cod, ams_no_arq_remessa from "
                   "tb_haih_msg where ams_tipo_msg = '4' and mod(ams_seq_princ, 8) = 0");
            s.commit();
        }
        return f;
    }
    std::string file() override { return copia(); }
};

TEST_F(Copia, EleletivasTotalsEqualTheElectiveValuesOfEachManager) {
    db::Session s(params());
    // The three months the copy's data were moved to.
    for (const char* cmpt : {"201011", "201101", "201104"})
        for (const auto& sel : selections()) {
            SCOPED_TRACE(std::string(cmpt) + " " + sel.name);
            db::Params p{{"c", std::string(cmpt)}};
            const std::string w = where(sel, p);
            // An AIH is elective when the fifth character of its number is "5". Its value is the
            // sum of its procedure rows, joined by manager, month and sequence.
            const std::string de = " from tb_haih a join tb_hpa l on l.pa_oe_gestor = a.ah_oe_gestor and "
                                   "l.pa_cmpt = a.ah_cmpt and l.pa_seq_princ = a.ah_seq where a.ah_cmpt = :c and "
                                   "a.ah_situacao = '0' and substring(a.ah_num_aih from 5 for 1) = '5'" + w;
            std::map<std::string, std::vector<std::string>> esperado;
            // Adds one expected entry per group of the given key columns, holding the summed
            // procedure value to two places, under the prefix G, M or C.
            auto soma = [&](const std::string& chave, const std::string& grupo, int keys, const std::string& tipo) {
                for (const auto& [k, v] : rows(s, "select " + chave + ", sum(l.pa_valor)" + de + " group by " + grupo,
                                               p, keys))
                    esperado[tipo + k] = {shell::fmt::number(std::stod(v[0]), 2)};
            };
            soma("a.ah_oe_gestor", "1", 1, "G|");
            soma("a.ah_oe_gestor, a.ah_mun_hosp", "1, 2", 2, "M|");
            soma("a.ah_oe_gestor, a.ah_mun_hosp, a.ah_cnes", "1, 2, 3", 3, "C|");
            // The lines: one per AIH number of a manager's hospital.
            std::map<std::string, int> linhasEsperadas;
            for (const auto& [k, v] :
                 rows(s, "select a.ah_oe_gestor, count(distinct a.ah_cnes || a.ah_proc_realizado || a.ah_num_aih)" +
                             de + " group by 1",
                      p, 1))
                linhasEsperadas[k] = std::stoi(v[0]);

            const auto r = run(s, "LAIH23", selection(sel, cmpt));
            std::map<std::string, std::vector<std::string>> impresso;
            std::map<std::string, int> linhas;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor, mun, cnes, munCod;
                for (const auto& l : linesOf(*pr)) {
                    const std::string& t0 = l.texts.front();
                    // Headers set the manager, municipality name and CNES; totals are keyed like
                    // the expected map. Any other first text of 13 characters with "5" in the
                    // fifth position counts as a detail line of the current manager.
                    if (t0.rfind("GESTOR : ", 0) == 0) gestor = t0.substr(9, 10);
                    else if (t0.rfind("Municipio: ", 0) == 0) mun = t0.substr(11);
                    else if (t0 == "CNES:") cnes = l.texts[1];
                    else if (t0 == "Total do Gestor") impresso["G|" + gestor] = {l.texts[1]};
                    else if (t0 == "Total do Municipio") impresso["M|" + gestor + "|" + mun] = {l.texts[1]};
                    else if (t0 == "Total do CNES") impresso["C|" + gestor + "|" + mun + "|" + cnes] = {l.texts[1]};
                    else if (t0.size() == 13 && t0.substr(4, 1) == "5") ++linhas[gestor];
                }
            } else {
                // An empty report must say there are no values, and the expectation must then be
                // empty.
                EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há valores.");
            }
            // Municipalities by name on the page, by code in the statement.
            std::map<std::string, std::vector<std::string>> esperadoPorNome;
            // Manager keys carry no municipality and pass unchanged. In "M|g|code" and
            // "C|g|code|cnes" the code between the first two bars becomes its name and the tail is
            // kept, so "C|g|123|2000000" becomes "C|g|<name of 123>|2000000".
            for (const auto& [k, v] : esperado) {
                if (k[0] == 'G') {
                    esperadoPorNome[k] = v;
                    continue;
                }
                // Searching from index 2 skips the bar of the two-character prefix; b2 is npos for
                // municipality keys.
                const auto b1 = k.find('|', 2), b2 = k.find('|', b1 + 1);
                const std::string g = k.substr(2, b1 - 2);
                const std::string mc = k.substr(b1 + 1, b2 == std::string::npos ? std::string::npos : b2 - b1 - 1);
                std::string nk = k.substr(0, 2) + g + "|" + municipio(s, mc);
                if (b2 != std::string::npos) nk += k.substr(b2);
                esperadoPorNome[nk] = v;
            }
            EXPECT_EQ(impresso, esperadoPorNome);
            EXPECT_EQ(linhas, linhasEsperadas);
            // With no manager chosen, the month must have elective AIHs, so empty output cannot
            // pass by matching an empty expectation.
            EXPECT_FALSE(esperado.empty() && sel.gestor.empty()) << "the month should have elective AIHs";
        }
}

TEST_F(Copia, CardiacasCountsEqualTheDistinctMessagesOfEachManager) {
    db::Session s(params());
    for (const auto& sel : selections()) {
        SCOPED_TRACE(sel.name);
        db::Params p;
        // Conditions go on the message's manager and CNES and on the joined AIH's municipality.
        const std::string w = where(sel, p, "ams_oe_gestor", "ah_mun_hosp", "ams_cnes");
        // The distinct messages of the six months, each in its month and column.
        const std::string distintas =
            "select distinct ams_oe_gestor, ams_cnes, ah_mun_hosp, ams_cmpt, ams_num_aih, ams_cod, ah_financiamento, "
            "ah_tipo_faec from tb_haih_msg join tb_haih on ah_oe_gestor = ams_oe_gestor and ah_cmpt = ams_cmpt and "
            "ah_seq = ams_seq_princ where ams_tipo_msg = '4' and ams_cod in ('000002', '000003') and ams_cmpt between "
            "'201011' and '201104'" + w;
        // The column within a month: 1 for '000003' with financing '06', 2 for '000003' with '04',
        // 3 for '000002' with FAEC '040049', and 4 for any other '000002'. Anything else is 0 and
        // is dropped below.
        const std::string coluna =
            "case when ams_cod = '000003' and ah_financiamento = '06' then 1 when ams_cod = '000003' and "
            "ah_financiamento = '04' then 2 when ams_cod = '000002' and ah_tipo_faec = '040049' then 3 when ams_cod "
            "= '000002' then 4 else 0 end";
        std::map<std::string, std::vector<std::string>> esperado;
        auto conta = [&](const std::string& chave, int keys, const std::string& tipo) {
            // Each key gets 24 cells, four columns for each month of laih36::kMeses, in that
            // list's order.
            std::map<std::string, std::vector<std::int64_t>> celulas;
            auto rs = s.query("select " + chave + ", ams_cmpt, " + coluna + ", count(*) from (" + distintas +
                                  ") group by " + chave + ", ams_cmpt, " + coluna,
                              p);
            while (rs.next()) {
                std::string k;
                for (int i = 0; i < keys; ++i) k += (i ? "|" : "") + rtrim(rs.text(i));
                auto& v = celulas[k];
                v.resize(24);
                const std::string mes = rtrim(rs.text(keys));
                const auto col = rs.integer(keys + 1);
                for (std::size_t i = 0; i < laih36::kMeses.size(); ++i)
                    if (mes == laih36::kMeses[i].cmpt && col > 0) v[i * 4 + static_cast<std::size_t>(col - 1)] += rs.integer(keys + 2);
            }
            rs.close();
            s.commit();
            for (const auto& [k, v] : celulas) {
                std::vector<std::string> t;
                for (auto n : v) t.push_back(shell::fmt::integer(n));
                esperado[tipo + k] = t;
            }
        };
        // Hospital expectations are keyed by CNES, matching the seven characters that start each
        // printed hospital line.
        conta("ams_oe_gestor", 1, "G|");
        conta("ams_oe_gestor, ah_mun_hosp", 2, "M|");
        conta("ams_oe_gestor, ams_cnes", 2, "H|");

        // The report runs for April 2011, the last month the copy moved data into.
        Selection sl = selection(sel, "201104");
        const auto r = run(s, "LAIH36", sl);
        std::map<std::string, std::vector<std::string>> impresso;
        if (const auto* pr = std::get_if<PreparedReport>(&r)) {
            std::string gestor, munCod;
            for (const auto& l : linesOf(*pr)) {
                const std::string& t0 = l.texts.front();
                if (t0.rfind("Gestor: ", 0) == 0) {
                    gestor = t0.substr(8, 10);
                } else if (t0.rfind("MUNICIPIO : ", 0) == 0) {
                    munCod = t0.substr(12);
                } else if (l.texts.size() == 25 && (t0 == "Total do Gestor" || t0 == "Total do Municipio")) {
                    const std::vector<std::string> v(l.texts.begin() + 1, l.texts.end());
                    impresso[t0 == "Total do Gestor" ? "G|" + gestor : "M|" + gestor + "|" + munCod] = v;
                } else if (l.texts.size() == 26) {
                    impresso["H|" + gestor + "|" + t0.substr(0, 7)] =
                        std::vector<std::string>(l.texts.begin() + 2, l.texts.end());
                }
            }
        } else {
            EXPECT_EQ(std::get<EmptyResult>(r).message, "Não há Registros para o relatorio.");
        }
        // Only municipality keys need the code replaced with its name; manager and hospital keys
        // are compared as built.
        std::map<std::string, std::vector<std::string>> esperadoPorNome;
        for (const auto& [k, v] : esperado) {
            if (k[0] != 'M') {
                esperadoPorNome[k] = v;
                continue;
            }
            const auto b = k.find('|', 2);
            esperadoPorNome[k.substr(0, b + 1) + municipio(s, k.substr(b + 1))] = v;
        }
        EXPECT_EQ(impresso, esperadoPorNome);
        // With no manager chosen, the window must hold messages, so empty output cannot pass
        // vacuously.
        EXPECT_FALSE(esperado.empty() && sel.gestor.empty()) << "the window should have messages";
    }
}

// On the months as loaded, every cardiac message lies outside the follow-up window: each hospital
// with one still prints, with zeros, named as its manager registered it in the month of its last
// message; and so do its municipality and manager.
TEST_F(Base, CardiacasHospitalsWithMessagesOnlyOutsideTheWindowPrintWithZeros) {
    // Uses the months database as loaded, not the copy.
    db::Session s(params());
    const std::vector<std::string> zeros(24, "0");
    for (const auto& sel : selections()) {
        SCOPED_TRACE(sel.name);
        db::Params p;
        const std::string w = where(sel, p, "ams_oe_gestor", "ah_mun_hosp", "ams_cnes");
        // For each manager, CNES and municipality with cardiac messages, this finds the latest
        // message month, which decides the name the hospital is printed under.
        const std::string ultimas =
            "select ams_oe_gestor g, ams_cnes c, ah_mun_hosp mun, max(ams_cmpt) ultimo from tb_haih_msg join tb_haih "
            "on ah_oe_gestor = ams_oe_gestor and ah_cmpt = ams_cmpt and ah_seq = ams_seq_princ where ams_tipo_msg = "
            "'4' and ams_cod in ('000002', '000003')" + w + " group by 1, 2, 3";
        std::map<std::string, std::vector<std::string>> esperado;
        // The name is the hospital's ha_razao from the manager's registration valid in that last
        // month, and the assert requires one to exist.
        for (const auto& [k, v] :
             rows(s, "select x.g, x.c, (select h.ha_razao from tb_ha h where h.ha_oe_gestor = x.g and h.ha_cnes = x.c "
                     "and h.ha_cmpt_ini <= x.ultimo and h.ha_cmpt_fim >= x.ultimo), x.mun from (" + ultimas + ") x",
                  p, 2)) {
            ASSERT_FALSE(v[0].empty()) << k;
            const auto b = k.find('|');
            // The expected hospital line is "CNES - name", "*****" and 24 zeros. Its municipality
            // and manager totals are all zeros, and hospitals sharing a municipality write the
            // same entry.
            std::vector<std::string> linha = {k.substr(b + 1) + " - " + v[0], "*****"};
            linha.insert(linha.end(), zeros.begin(), zeros.end());
            esperado["H|" + k] = linha;
            esperado["M|" + k.substr(0, b) + "|" + municipio(s, v[1])] = zeros;
            esperado["G|" + k.substr(0, b)] = zeros;
        }
        ASSERT_FALSE(esperado.empty());

        // The report runs for 201203, the last loaded month, and must still produce a report
        // rather than an empty result.
        const auto r = run(s, "LAIH36", selection(sel, "201203"));
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::map<std::string, std::vector<std::string>> impresso;
        std::string gestor, mun;
        for (const auto& l : linesOf(std::get<PreparedReport>(r))) {
            const std::string& t0 = l.texts.front();
            if (t0.rfind("Gestor: ", 0) == 0) gestor = t0.substr(8, 10);
            else if (t0.rfind("MUNICIPIO : ", 0) == 0) mun = t0.substr(12);
            else if (l.texts.size() == 25 && t0 == "Total do Gestor")
                impresso["G|" + gestor] = std::vector<std::string>(l.texts.begin() + 1, l.texts.end());
            else if (l.texts.size() == 25 && t0 == "Total do Municipio")
                impresso["M|" + gestor + "|" + mun] = std::vector<std::string>(l.texts.begin() + 1, l.texts.end());
            else if (l.texts.size() == 26) impresso["H|" + gestor + "|" + t0.substr(0, 7)] = l.texts;
        }
        EXPECT_EQ(impresso, esperado);
    }
}

} // namespace
