// Benchmark of the approved-values, prévia-values, gross production and presented × programmed ×
// approved reports on a generated month: for each report, the time of its statements alone
// (fetched to the end, every column read; with what the report reads before its lines) against
// the time of the report prepared from them, best of three alternating rounds, and the peak
// memory.
// Usage: bench_reports_approved [admissions, default 50000] [CODE...]. Prints figures; it is not a
// test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/report_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;

namespace {


// The inserts in fill write '201201' as literals; this constant must hold the same month.
const char* const kCmpt = "201201";

// Five managers of 40 hospitals each; the first two managers hold the same CNES numbers.
std::string gestorDe(int g) { return "M35" + std::to_string(1000 + g) + "000"; }
// Managers 0 and 1 both give 2000000 to 2000039; manager 3, hospital 5 gives 2000305.
std::string cnesDe(int g, int h) { return std::to_string(2000000 + (g < 2 ? 0 : g) * 100 + h); }

// Fills code descriptions, managers, hospitals, admissions with their lines, value lines, prévia
// lines and ceilings, then commits once.
void fill(db::Session& s, int admissions) {
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    // One description row per table code and item, valid from 200801 to 999999.
    auto cd = s.prepare("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
                        "values (:t, :c, '200801', '999999', :d)");
    // The description is built from table and item: "DESCRICAO 0002 0301".
    auto codigo = [&](const std::string& t, const std::string& c) {
        cd.set("t", t).set("c", c).set("d", "DESCRICAO " + t + " " + c);
        cd.execute();
    };
    // Table 0001 gets each of the four codes, 0002 each code with one of three suffixes, and 0003
    // each of those with one of four: 4 + 12 + 48 = 64 rows, the same combinations the value lines
    // use.
    for (const char* g : {"03", "04", "05", "06"}) {
        codigo("0001", g);
        for (const char* sg : {"01", "02", "03"}) {
            codigo("0002", std::string(g) + sg);
            for (const char* fo : {"01", "02", "03", "04"}) codigo("0003", std::string(g) + sg + fo);
        }
    }
    for (const char* c : {"00", "01", "02", "03"}) codigo("0025", c);
    // The items 01, 04 and 06 are the financing values the lines use, and 040001 below is the
    // value lines' LA_TIPO_FAEC.
    for (const char* c : {"01", "04", "06"}) codigo("0004", c);
    codigo("0013", "040001");
    // 200 hospital rows, but only 160 distinct CNES, since managers 0 and 1 share theirs.
    for (int g = 0; g < 5; ++g) {
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, :n)",
               {{"g", gestorDe(g)}, {"n", "GESTOR " + std::to_string(g)}});
        for (int h = 0; h < 40; ++h)
            s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
                   "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, :m, '35', 'R')",
                   {{"g", gestorDe(g)}, {"c", cnesDe(g, h)}, {"n", "HOSPITAL " + std::to_string(h)},
                    {"m", h % 2 ? std::string("355030") : std::string("350950")}});
    }
    // Every admission shares procedure, exit date and lote; only manager, sequence, number, CNES,
    // situation, specialty and complexity vary.
    auto aih = s.prepare("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, "
                         "AH_IDENT, AH_PROC_REALIZADO, AH_DT_SAIDA, AH_SITUACAO, AH_ESPECIALIDADE, AH_COMPLEXIDADE, "
                         "AH_NO_ARQ_REMESSA) values (:g, :s, '201201', :n, :c, '355030', '0001', '1', '0303140151', "
                         "'20120115', :st, :e, :cx, 'R')");
    const char* especialidades[] = {"01", "03", "07"};
    auto pa = s.prepare("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
                        "PA_PROCEDIMENTO, PA_VALOR, PA_COMPLEXIDADE, PA_FINANCIAMENTO, PA_NO_ARQ_REMESSA) values (:g, :s, "
                        ":i, '201201', :n, :c, '0303140151', :v, :cx, :fi, 'R')");
    const char* complexidades[] = {"02", "03", "00", "01"};
    const char* financiamentos[] = {"06", "04", "01"};
    for (int i = 1; i <= admissions; ++i) {
        // i = 1 to 4 go to managers 1 to 4 at hospital 0, and i = 5 goes to manager 0 at hospital
        // 1.
        const int g = i % 5, h = (i / 5) % 40;
        const std::string num = "3512" + std::to_string(100000000 + i);
        aih.set("g", gestorDe(g)).set("s", std::int64_t{i}).set("n", num).set("c", cnesDe(g, h));
        // Every tenth admission has situation '1', the others '0'.
        aih.set("st", std::string(i % 10 ? "0" : "1"));
        // Specialties 01, 03 and 07 in turn, the same three the first two managers' ceilings use;
        // complexity 03 when i is a multiple of four.
        aih.set("e", std::string(especialidades[i % 3])).set("cx", std::string(i % 4 ? "02" : "03"));
        aih.execute();
        // Three lines for each admission, so three times as many rows as admissions.
        for (int l = 1; l <= 3; ++l) {
            pa.set("g", gestorDe(g)).set("s", std::int64_t{i}).set("i", std::int64_t{l}).set("n", num).set("c", cnesDe(g, h));
            // i = 7, l = 2 gives value 24, complexity "03" and financing "01".
            pa.set("v", 10.0 + (i * l) % 500).set("cx", std::string(complexidades[(i + l) % 4]));
            pa.set("fi", std::string(financiamentos[(i * l) % 3]));
            pa.execute();
        }
    }
    // Approved value lines: per hospital, every form of four groups, three classes each, from
    // two executors.
    auto la = s.prepare("insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, "
                        "LA_IND_RATEIO, LA_IND_PRESTADOR, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, "
                        "LA_FINANCIAMENTO, LA_TIPO_FAEC, LA_CONTRATO, LA_VALOR, LA_NO_ARQ_REMESSA) values ('201201', :g, "
                        ":c, '3', :d, :t, :r, :p, :gr, :sg, :fo, :cx, :fi, :fa, :ct, :v, 'R')");
    const char* classes[] = {"111", "112", "211", "212", "221", "222", "121"};
    // Counts the value lines: 5 × 40 × 4 × 3 × 4 × 3 = 28800.
    long n = 0;
    for (int g = 0; g < 5; ++g)
        for (int h = 0; h < 40; ++h)
            for (const char* gr : {"03", "04", "05", "06"})
                for (const char* sg : {"01", "02", "03"})
                    for (const char* fo : {"01", "02", "03", "04"})
                        for (int k = 0; k < 3; ++k) {
                            // The class turns through seven codes; its three characters go to
                            // type, rateio and prestador, so "212" binds '2', '1' and '2'.
                            const std::string c = classes[(n + k) % 7];
                            // Lines of form 04 are bound with financing 04 and type 040001; the
                            // others with six spaces.
                            const bool faec = fo[1] == '4';
                            // k = 0 and 2 bind the document 60000000000000, k = 1 the next number:
                            // the two executors.
                            la.set("g", gestorDe(g)).set("c", cnesDe(g, h)).set("d", std::to_string(60000000000000 + k % 2));
                            la.set("t", c.substr(0, 1)).set("r", c.substr(1, 1)).set("p", c.substr(2, 1));
                            la.set("gr", std::string(gr)).set("sg", std::string(sg)).set("fo", std::string(fo));
                            // Only the first three complexities are used here; lines outside form
                            // 04 get financing 01 when n is a multiple of five, 06 otherwise.
                            la.set("cx", std::string(complexidades[n % 3])).set("fi", std::string(faec ? "04" : n % 5 ? "06" : "01"));
                            // The third line of each triple carries contract 0001.
                            la.set("fa", std::string(faec ? "040001" : "      ")).set("ct", std::string(k == 2 ? "0001" : "0000"));
                            la.set("v", 100.0 + (n * 7) % 3000);
                            la.execute();
                            ++n;
                        }
    // The prévia holds the same lines.
    s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_CNES, VPRV_GRUPO, "
           "VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_RATEIO, VPRV_IND_PRESTADOR, VPRV_VALOR, "
           "VPRV_COMPLEXIDADE, VPRV_FINANCIAMENTO, VPRV_TIPO_FAEC, VPRV_NO_ARQ_REMESSA) select LA_OE_GESTOR, 1, LA_CMPT, "
           "'3512000000001', LA_CNES, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_IND_TIPO_VALOR, LA_IND_RATEIO, LA_IND_PRESTADOR, "
           "LA_VALOR, LA_COMPLEXIDADE, LA_FINANCIAMENTO, LA_TIPO_FAEC, 'R' from TB_HLA");
    // Each AIH's own prévia line, and the ceilings: the first two managers program by specialty,
    // the others whole hospitals; each with a ceiling of an earlier validity.
    s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_CNES, VPRV_GRUPO, "
           "VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_RATEIO, VPRV_IND_PRESTADOR, VPRV_VALOR, "
           "VPRV_COMPLEXIDADE, VPRV_FINANCIAMENTO, VPRV_TIPO_FAEC, VPRV_NO_ARQ_REMESSA) select AH_OE_GESTOR, AH_SEQ, "
           "AH_CMPT, AH_NUM_AIH, AH_CNES, '03', '01', '01', '1', '1', '1', 100 + mod(AH_SEQ, 300), '02', '06', "
           "'      ', 'R' from TB_HAIH");
    // The first two managers get ceilings for specialties 1, 3 and 7, the others one for 0; each
    // in two complexities and two validities, the earlier one ending at 201112 before the month:
    // 480 + 480 = 960 rows.
    auto teto = s.prepare("insert into TB_TETO (TE_OE_GESTOR, TE_CNES, TE_EL_COD, TE_COMPLEXIDADE, TE_CMPT_INI, "
                          "TE_CMPT_FIM, TE_VALOR, TE_NO_ARQ_REMESSA) values (:g, :c, :e, :cx, :i, :f, :v, 'R')");
    for (int g = 0; g < 5; ++g)
        for (int h = 0; h < 40; ++h)
            for (int e : g < 2 ? std::vector<int>{1, 3, 7} : std::vector<int>{0})
                for (const char* cx : {"02", "03"})
                    for (const auto& [ini, fim] : {std::pair{"200801", "201112"}, std::pair{"201201", "999999"}}) {
                        teto.set("g", gestorDe(g)).set("c", cnesDe(g, h)).set("e", std::int64_t{e});
                        teto.set("cx", std::string(cx)).set("i", std::string(ini)).set("f", std::string(fim));
                        // Hospital 12, specialty 3 gives 51203.
                        teto.set("v", 50000.0 + h * 100 + e);
                        teto.execute();
                    }
    s.commit();
    // n is the count of value lines inserted above.
    std::printf("  %ld value lines, as many prévia lines and one more per AIH\n", n);
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv, "The approved-values reports against their statements.");
    const int admissions = args.operand("admissions", 50000, "admissions of the generated month");
    // Reports named after the admissions figure replace this list.
    const std::vector<std::string> codes = args.operands(
        "CODE", {"LAIH30", "LAIH31", "LAIH32", "LAIH33", "LAIH35", "LAIH15", "LAIH17", "LAIH16", "LAIH13"},
        "the reports to run");
    args.done();
    // No keep folder is given, so the database is generated on every run.
    const bench::WorkFolder work("approved", "");
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    std::printf("preparing a consolidated database with %d admissions of %s...\n", admissions, kCmpt);
    std::fflush(stdout);
    // Filling runs in a session of its own that closes before the measured one opens.
    bench::createDatabase(p);
    {
        db::Session s(p);
        fill(s, admissions);
    }
    db::Session s(p);
    // The peak so far includes the filling, so the runs' own peak can be set against it.
    std::printf("peak memory before the runs: %ld MB\n", bench::peakKb() / 1024);
    bench::printComparisonHeading();
    // Each report gets a new selection with only the month set, so all managers and hospitals are
    // read.
    for (const std::string& code : codes) {
        reports::Selection sel;
        sel.cmpt = kCmpt;
        bench::printComparison(code, bench::compareReport(s, code, sel, 3));
    }
    // The target is printed, not checked; the run returns 0.
    bench::printComparisonTarget(1.30);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
