// Benchmark of the births, provenance, elective surgery and paediatric cardiac surgery reports: each
// report's preparation on a generated month of approved admissions against the time of its own
// statement alone, fetched to the end in the same run (best of three), and the peak memory.
// Prints figures; it is not a test.
#include "db/session.hpp"
#include "db/statement.hpp"
#include "release/ladder.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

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

// The report's own statement over the history tables, every column of every row read; for a
// report that works out its rows in a work table first, the statements that fill it too.
std::size_t statement(db::Session& s, const reports::ReportDefinition& def) {
    if (def.beforeRun && def.afterRun) {
        reports::RunContext ctx{s};
        ctx.selection.cmpt = kCmpt;
        def.beforeRun(ctx);
        const auto rows = reports::runStatementOnly(def, ctx);
        s.commit();
        return static_cast<std::size_t>(rows);
    }
    const reports::QueryDef& q = def.query;
    std::string sql = q.historySql;
    if (sql.empty()) {
        const reports::CatalogueEntry* e = reports::findReport(def.code);
        sql = e->variant == reports::Variant::None ? q.sql : reports::trocaTabelas(q.sql, {"tb_aih", "tb_pa"}, true);
    }
    // Without the advanced filter.
    if (const auto at = sql.find(reports::kFiltroToken); at != std::string::npos)
        sql.erase(at, std::string(reports::kFiltroToken).size());
    db::Statement st(s.transaction(), sql);
    reports::setCompetencia(st, kCmpt);
    reports::setSelecao(st, reports::Selection{}, q.gestorParam, q.munParam, q.cnesParam);
    std::size_t rows = 0;
    auto rs = st.open();
    while (rs.next()) {
        ++rows;
        for (int c = 0; c < rs.columnCount(); ++c) (void)rs.text(c);
    }
    rs.close();
    s.commit();
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    const int admissions = argc > 1 ? std::atoi(argv[1]) : 50000;
    const fs::path dir = fs::temp_directory_path() / ("zavdts-bench-admissoes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    std::printf("preparing a consolidated database with %d approved admissions of %s...\n", admissions, kCmpt);
    {
        schema::createBaseDatabase(p).detach();
        db::Session s(p);
        NullLineSink quiet;
        if (!release::runLadder(s, 100, quiet)) return 1;
        fill(s, admissions);
    }
    db::Session s(p);
    std::printf("%-8s %8s %12s %12s %8s %8s %10s\n", "report", "rows", "statement", "report", "pages", "ratio",
                "peak MB");
    for (const char* code : {"LAIH11", "LAIH21", "LAIH23", "LAIH29", "LAIH36"}) {
        const auto def = reports::findDefinition(code);
        double tq = 1e9, tr = 1e9;
        std::size_t rows = 0, pages = 0;
        for (int round = 0; round < 3; ++round) {
            const auto q0 = Clock::now();
            rows = statement(s, *def);
            const auto q1 = Clock::now();
            reports::RunContext ctx{s};
            ctx.selection.cmpt = kCmpt;
            ctx.caption = code;
            const auto r0 = Clock::now();
            auto result = reports::runReport(*def, ctx);
            const auto r1 = Clock::now();
            s.commit();
            if (const auto* r = std::get_if<reports::PreparedReport>(&result)) pages = r->pages.size();
            tq = std::min(tq, seconds(q0, q1));
            tr = std::min(tr, seconds(r0, r1));
        }
        std::printf("%-8s %8zu %11.3fs %11.3fs %8zu %8.2f %10.0f\n", code, rows, tq, tr, pages, tr / tq,
                    peakKb() / 1024.0);
        std::fflush(stdout);
    }
    std::printf("target: report / statement <= 1.30\n");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
