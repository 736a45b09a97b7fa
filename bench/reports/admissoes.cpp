// Benchmark of the births, provenance, elective surgery and paediatric cardiac surgery reports: each
// report's preparation on a generated month of approved admissions against the time of its own
// statement alone, fetched to the end in the same run (best of three), and the peak memory.
// Prints figures; it is not a test.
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


const char* const kCmpt = "201101";  // inside the cardiac follow-up's months

// A month of approved admissions: five managers of 40 hospitals each; a third of them births
// (normal and caesarean), a third elective (number with "5" fifth) with three procedure lines,
// every one with a cardiac surgery message of one of the two codes.
void fill(db::Session& s, int admissions) {
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201101', 'S', '1')");
    const char* const procs[] = {"0310010039", "0411010034", "0407010010", "0310010047", "0411010026", "0406010013"};
    for (const char* p : procs)
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, :n, '200801', '999999')",
               {{"c", std::string(p)}, {"n", "PROCEDIMENTO " + std::string(p)}});
    for (int g = 0; g < 5; ++g) {
        const std::string gestor = "M35" + std::to_string(1000 + g) + "000";
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, :n)",
               {{"g", gestor}, {"n", "GESTOR " + std::to_string(g)}});
        for (int h = 0; h < 40; ++h) {
            const std::string cnes = std::to_string(2000000 + g * 100 + h);
            s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
                   "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, :m, '35', 'R')",
                   {{"g", gestor}, {"c", cnes}, {"n", "HOSPITAL " + std::to_string(h)},
                    {"m", std::string(h % 2 ? "355030" : "350950")}});
            s.exec("insert into TB_CESAREA (CE_OE_GESTOR, CE_CNES, CE_CMPT_INI, CE_CMPT_FIM, CE_PERCENT, "
                   "CE_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', 30, 'R')",
                   {{"g", gestor}, {"c", cnes}});
        }
    }
    auto aih = s.prepare("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, "
                         "AH_IDENT, AH_PROC_REALIZADO, AH_SITUACAO, AH_FINANCIAMENTO, AH_TIPO_FAEC, "
                         "AH_ESPECIALIDADE, AH_PACIENTE_LOGR_MUNICIPIO, AH_NO_ARQ_REMESSA) values (:g, :s, '201101', "
                         ":n, :c, :m, '1', :p, '0', :f, :t, :e, :o, 'R')");
    auto pa = s.prepare("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
                        "PA_PROCEDIMENTO, PA_VALOR, PA_COMPLEXIDADE, PA_FINANCIAMENTO, PA_NO_ARQ_REMESSA) values (:g, :s, "
                        ":i, '201101', :n, :c, :p, :v, :x, :f, 'R')");
    auto msg = s.prepare("insert into TB_HAIH_MSG (AMS_OE_GESTOR, AMS_TIPO_MSG, AMS_NUM_AIH, AMS_CNES, AMS_CMPT, "
                         "AMS_SEQ_PRINC, AMS_PA_INDX, AMS_COD, AMS_NO_ARQ_REMESSA) values (:g, '4', :n, :c, '201101', "
                         ":s, 0, :cod, 'R')");
    for (int i = 1; i <= admissions; ++i) {
        const int g = i % 5, h = (i / 5) % 40;
        const std::string gestor = "M35" + std::to_string(1000 + g) + "000";
        const std::string cnes = std::to_string(2000000 + g * 100 + h);
        const std::string num = std::string("3511") + (i % 3 == 2 ? "5" : "1") + std::to_string(10000000 + i);
        const std::string proc = procs[i % 3 == 0 ? (i / 3) % 2 ? 0 : 1 : i % 3 == 1 ? 4 : 2];
        aih.set("g", gestor).set("s", std::int64_t{i}).set("n", num).set("c", cnes);
        aih.set("m", std::string(h % 2 ? "355030" : "350950")).set("p", proc);
        aih.set("f", std::string(i % 4 ? "06" : "04")).set("t", std::string(i % 6 ? "000000" : "040049"));
        // Specialities 01 to 15 and patients from twenty municipalities.
        aih.set("e", (i % 15 < 9 ? "0" : "") + std::to_string(i % 15 + 1));
        aih.set("o", std::to_string(350010 + (i / 7) % 20 * 10));
        aih.execute();
        if (i % 3 == 2)
            for (int l = 1; l <= 3; ++l) {
                pa.set("g", gestor).set("s", std::int64_t{i}).set("i", std::int64_t{l}).set("n", num).set("c", cnes);
                pa.set("p", proc).set("v", 100.0 + (i * l) % 1000);
                pa.set("x", std::string(l == 3 ? "03" : "02")).set("f", std::string(i % 4 ? "06" : "04"));
                pa.execute();
            }
        msg.set("g", gestor).set("n", num).set("c", cnes).set("s", std::int64_t{i});
        msg.set("cod", std::string(i % 2 ? "000003" : "000002"));
        msg.execute();
    }
    s.commit();
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv,
                     "The births, elective surgery and cardiac surgery reports against their statements.");
    const int admissions = args.operand("admissions", 50000, "admissions of the generated month");
    args.done();
    const bench::WorkFolder work("admissoes", "");
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    std::printf("preparing a consolidated database with %d admissions of %s...\n", admissions, kCmpt);
    std::fflush(stdout);
    bench::createDatabase(p);
    {
        db::Session s(p);
        fill(s, admissions);
    }
    db::Session s(p);
    std::printf("peak memory before the runs: %ld MB\n", bench::peakKb() / 1024);
    const std::vector<std::string> codes = {"LAIH11", "LAIH21", "LAIH23", "LAIH29", "LAIH36"};
    bench::printComparisonHeading();
    for (const std::string& code : codes) {
        reports::Selection sel;
        sel.cmpt = kCmpt;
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
