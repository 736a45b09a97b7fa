// Benchmark of the material (OPM) reports on a generated month of approved AIHs with their
// material lines and invoices: each report prepared for the whole month against its statement
// alone (the same text over the history tables, fetched to the end, every column read), best of
// three alternating rounds (wall clock and processor time), with the pages made and the peak memory.
//
//   bench_reports_opm [admissions (50000)] [CODE...]
//
// Run it at two sizes to see the memory stay flat as the pages grow. Prints figures; it is not
// a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/report_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;

namespace {


std::string pad(long v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

void fill(db::Session& s, int admissions) {
    // Fills a database for the month 201201. It inserts one row in TB_PR, the code table rows,
    // five items and five managers. Each manager gets 40 hospitals and 20 suppliers. Then each
    // admission gets its AIH, one to three procedure lines, and an invoice row for each material
    // line. Nothing is committed until the end.
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    // Rows of type, code and description. The financing codes "04" and "06" and the FAEC type
    // "040001" are the values the procedure lines use below.
    const char* codigos[][3] = {{"0025", "03", "ALTA COMPLEXIDADE"}, {"0004", "04", "FAEC"}, {"0004", "06", "MAC"},
                                {"0013", "040001", "ESTRATÉGICOS"}};
    for (const auto& c : codigos)
        s.exec("insert into TB_C_D values (:t, :c, '200801', '999999', :d)", {{"t", c[0]}, {"c", c[1]}, {"d", c[2]}});
    // Characters 2–3 of each code are its subgroup: "02" for the first three and "01" for the
    // last. Only subgroup "02" gets invoice rows.
    const char* itens[] = {"0702030015", "0702040010", "0702050027", "0701010029"};
    for (const char* i : itens)
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, :n, '200801', '999999')",
               {{"c", i}, {"n", std::string("MATERIAL ") + i}});
    // The realized procedure that every generated AIH carries.
    s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) values "
           "('0408050012', 'ARTROPLASTIA', '200801', '999999')");
    for (int g = 0; g < 5; ++g) {
        // For example, g = 2 gives "M351002000". The admission loop rebuilds the same code so that
        // its rows match these managers.
        const std::string gestor = "M35" + std::to_string(1000 + g) + "000";
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, :n)", {{"g", gestor}, {"n", "GESTOR " + std::to_string(g)}});
        for (int h = 0; h < 40; ++h)
            s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
                   "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, '355030', '35', 'R')",
                   {{"g", gestor}, {"c", std::to_string(2000000 + h)}, {"n", "HOSPITAL " + std::to_string(h)}});
        // The document is "0" plus 14 digits. For f = 3 that gives "081000000000103".
        for (int f = 0; f < 20; ++f)
            s.exec("insert into TB_PRESTADOR (PREST_OE_GESTOR, PREST_IDENT, PREST_DOC, PREST_CMPT_INI, PREST_CMPT_FIM, "
                   "PREST_DESCRICAO, PREST_NO_ARQ_REMESSA) values (:g, '3', :d, '200801', '999999', :n, 'R')",
                   {{"g", gestor}, {"d", "0" + pad(81000000000100L + f, 14)}, {"n", "FORNECEDOR " + std::to_string(f)}});
    }
    // Prepared once and rebound for each row, so the loop does not prepare each insert again.
    auto aih = s.prepare("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, "
                         "AH_PROC_REALIZADO, AH_SITUACAO, AH_NO_ARQ_REMESSA) values (:g, :s, '201201', :n, :c, "
                         "'355030', '0408050012', '0', 'R')");
    auto pa = s.prepare("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
                        "PA_PROCEDIMENTO, PA_PROCEDIMENTO_QTD, PA_VALOR, PA_GRUPO, PA_SUBGRUPO, PA_COMPLEXIDADE, "
                        "PA_FINANCIAMENTO, PA_TIPO_FAEC, PA_CONTRATO, PA_PJ_IDENT, PA_PJ_DOC, PA_NO_ARQ_REMESSA) values "
                        "(:g, :s, :i, '201201', :n, :c, :p, 1, :v, :gr, :sg, '03', :f, :fa, :ct, '3', :d, 'R')");
    auto nf = s.prepare("insert into TB_HOPM (OPM_OE_GESTOR, OPM_SEQ_PRINC, OPM_INDX, OPM_CMPT, OPM_NUM_AIH, OPM_CNES, "
                        "OPM_LINHA, OPM_CODIGO, OPM_NOTA_FISCAL, OPM_NO_ARQ_REMESSA) values (:g, :s, :i, '201201', :n, "
                        ":c, :l, :p, :nf, 'R')");
    for (int i = 1; i <= admissions; ++i) {
        // Spreads the admissions over the 5 managers and their 40 hospitals. For example, i = 7
        // gives g = 2 and h = 1.
        const int g = i % 5, h = (i / 5) % 40;
        const std::string gestor = "M35" + std::to_string(1000 + g) + "000";
        const std::string cnes = std::to_string(2000000 + h);
        // For example, i = 1 gives "3512100000001".
        const std::string num = "3512" + std::to_string(100000000 + i);
        aih.set("g", gestor).set("s", std::int64_t{i}).set("n", num).set("c", cnes);
        aih.execute();
        // Every third admission is FAEC, with financing "04" and type "040001". The rest get "06"
        // and "000000".
        const bool faec = i % 3 == 0;
        // One to three lines: i = 1 gives 2 lines, i = 2 gives 3 and i = 3 gives 1.
        for (int l = 1; l <= 1 + i % 3; ++l) {
            // (i + l) % 4 rotates the items, so consecutive lines of an admission use different
            // materials.
            const std::string p = itens[(i + l) % 4];
            pa.set("g", gestor).set("s", std::int64_t{i}).set("i", std::int64_t{l}).set("n", num).set("c", cnes);
            // The value runs from 10 to 3009. Group and subgroup are the first two and the next
            // two characters of the item code.
            pa.set("p", p).set("v", 10.0 + (i * 7 + l) % 3000).set("gr", p.substr(0, 2)).set("sg", p.substr(2, 2));
            pa.set("f", std::string(faec ? "04" : "06")).set("fa", std::string(faec ? "040001" : "000000"));
            pa.set("ct", std::string(l == 2 ? "0123" : "0000")).set("d", pad(81000000000100L + (i + l) % 20, 14));
            pa.execute();
            // Writes an invoice row only for subgroup "02" items. The line is padded to three
            // digits, for example "002", and the invoice number to nine, for example 4501 becomes
            // "000004501".
            if (p.substr(2, 2) == "02") {
                nf.set("g", gestor).set("s", std::int64_t{i}).set("i", std::int64_t{l}).set("n", num).set("c", cnes);
                nf.set("l", pad(l, 3)).set("p", p).set("nf", pad(4500 + i, 9));
                nf.execute();
            }
        }
    }
    // A single commit covers the whole month.
    s.commit();
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv, "The material (OPM) reports against their statements.");
    const int admissions = args.operand("admissions", 50000, "admissions of the generated month");
    const std::vector<std::string> codes =
        args.operands("CODE", {"LAIH66", "LAIH67", "LAIH68"}, "the reports to run");
    args.done();
    // The database file is created inside this work folder.
    const bench::WorkFolder work("opm", "");
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    std::printf("preparing a consolidated database with %d admissions of %s...\n", admissions, "201201");
    std::fflush(stdout);
    bench::createDatabase(p);
    {
        db::Session s(p);
        fill(s, admissions);
    }
    db::Session s(p);
    // The peak after filling, taken before any report runs, as a baseline for the figures that
    // follow.
    std::printf("peak memory before the runs: %ld MB\n", bench::peakKb() / 1024);
    bench::printComparisonHeading();
    for (const std::string& code : codes) {
        // The selection sets only the month, so each report covers every manager and hospital.
        // Each report gets three rounds.
        reports::Selection sel;
        sel.cmpt = "201201";
        bench::printComparison(code, bench::compareReport(s, code, sel, 3));
    }
    bench::printComparisonTarget(1.30);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
