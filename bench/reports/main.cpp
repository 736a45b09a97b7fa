// Benchmark of report preparation: "AIHs Rejeitadas" for a whole generated month against the
// time of its statement alone, fetched to the end in the same run, and the peak memory; then the
// peak memory of a simple report of 2,000, 20,000 and 100,000 pages, each run in a process of its
// own, prepared and written out as text and as a saved report.
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "release/ladder.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/framework/saved_report.hpp"
#include "reports/framework/text_renderer.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {
// The process's maximum resident size so far, which getrusage reports in kilobytes on Linux
// (callers divide by 1024 for MB); it never falls, so a reading after a large run keeps that run's
// figure.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Counts the bytes written to it and keeps none.
class CountingBuffer : public std::streambuf {
public:
    // Total characters written through either path below.
    std::size_t bytes = 0;

protected:
    // Block writes: counted and reported as fully written, so the stream never sees a failure.
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += static_cast<std::size_t>(n);
        return n;
    }
    // With no put area set, every single-character write lands here; not_eof keeps the stream from
    // taking it as a failure.
    int_type overflow(int_type c) override {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

// A simple list report of `pages` pages: a page header and footer and detail lines as dense as
// the rejected-admissions report's (a dozen texts of a line, a rule under every fifth line).
void simpleReport(std::size_t pages) {
    // The preparation time runs from here to finish(), so it includes building every band.
    const auto t0 = Clock::now();
    reports::PreparedReport report;
    report.title = "LISTA";
    reports::BandWriter w(report);
    const reports::Font normal{"Arial", 7}, bold{"Arial", 9, true};
    // Called by the writer for each new page with that page's number.
    w.pageHeader = [&](reports::Band& b, int page) {
        b.setHeight(60);
        b.text(0, 0, 400, 16, "LISTA DE TESTE", bold).text(560, 0, 140, 14, "Página: " + std::to_string(page), normal,
                                                            reports::Align::Right);
        b.line(0, 56, 718, 56);
    };
    w.footerHeight = 20;
    w.pageFooter = [&](reports::Band& b, int) { b.text(0, 2, 400, 14, "FILTRO : CNES = '2077485'", normal); };
    // Keeps placing lines until the writer is on the requested page and that page has no room for
    // another 14-point line. For 2000 pages, the loop stops only once pageNumber() is 2000 and
    // remaining() is under 14, so the last page is full.
    for (long i = 0; w.pageNumber() < static_cast<int>(pages) || w.remaining() >= 14; ++i) {
        reports::Band d(14);
        const std::string n = std::to_string(i);
        double x = 0;
        for (const char* col : {"3512", "1", "0303140151", "15/01/2012", "01", "MOTIVO DE REJEICAO NUMERO ", "CAMPO",
                                "355030", "2000100", "1000"}) {
            // The string literal plus n concatenates, e.g. "3512" + "7" gives "35127"; ten columns
            // 62 apart fill x 0 to 558, clear of the value column at 620.
            d.text(x, 0, 60, 12, col + n, normal);
            x += 62;
        }
        d.text(620, 0, 98, 12, n + ",00", normal, reports::Align::Right);
        if (i % 5 == 4) d.line(0, 13, 718, 13, 0.5);
        w.place(std::move(d));
    }
    w.finish();
    const auto t1 = Clock::now();
    // Rendering goes into counting buffers, so the text and saved forms are measured without disk
    // writes.
    CountingBuffer text, saved;
    std::ostream textOut(&text), savedOut(&saved);
    reports::renderText(report, textOut);
    const auto t2 = Clock::now();
    reports::writeReport(report, savedOut);
    const auto t3 = Clock::now();
    // The sizes are whole megabytes, truncated: 5,767,168 bytes shows as 5.
    std::printf("%8zu pages: peak %6.0f MB; prepared %6.0f pages/s, text %6.0f pages/s (%zu MB), saved %6.0f pages/s "
                "(%zu MB)\n",
                report.pages.size(), peakKb() / 1024.0, report.pages.size() / seconds(t0, t1),
                report.pages.size() / seconds(t1, t2), text.bytes >> 20, report.pages.size() / seconds(t2, t3),
                saved.bytes >> 20);
    // Flushed so this line reaches the output in order with the parent's lines.
    std::fflush(stdout);
}

// Peak memory of the simple report at each size, each in a child process so one size's peak
// does not hide the next one's.
void pagesAndMemory() {
    std::printf("simple report, peak memory by page count (each in a process of its own):\n");
    // Flushed before any child runs, so text still buffered here is not written again by a child.
    std::fflush(stdout);
    // A failed size is reported, and the next size still runs.
    for (std::size_t pages : {std::size_t{2000}, std::size_t{20000}, std::size_t{100000}})
        if (!bench::inChildProcess([pages] { simpleReport(pages); }))
            std::printf("%8zu pages: the run failed\n", pages);
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv,
                     "\"AIHs Rejeitadas\" against its statement; the peak memory of 2,000 to 100,000 pages.");
    // Positional operands; 0 admissions skips the whole database part.
    const int admissions = args.operand("admissions", 50000, "admissions of the generated month (0: none)");
    const int pageCounts = args.operand("pages", 1, "0: without the simple report's page counts");
    args.done();
    if (pageCounts != 0) pagesAndMemory();  // first, before the engine is loaded
    if (admissions <= 0) return 0;
    const bench::WorkFolder work("reports", "");
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    std::printf("preparing a consolidated database with %d admissions of 201201...\n", admissions);
    {
        schema::createBaseDatabase(p).detach();
        db::Session s(p);
        NullLineSink quiet;
        if (!release::runLadder(s, 100, quiet)) return 1;
        // One concluded processing row for 201201, the month the report is run for.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        // Sixty rejection descriptions in code table '0027', valid from 200801 to 999999: c=1
        // gives code "01"+"1001" = "011001", up to "011060". The report's look-ups then find each
        // code.
        for (int c = 1; c <= 60; ++c)
            s.exec("insert into TB_C_D values ('0027', :c, '200801', '999999', :d)",
                   {{"c", "01" + std::to_string(1000 + c)}, {"d", "MOTIVO DE REJEICAO NUMERO " + std::to_string(c)}});
        // Five managers of 40 hospitals each. Manager g=2 is "M351002000"; its hospital h=7 has
        // CNES 2000000+200+7 = 2000207.
        for (int g = 0; g < 5; ++g) {
            const std::string gestor = "M35" + std::to_string(1000 + g) + "000";
            s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, :n)", {{"g", gestor}, {"n", "GESTOR " + std::to_string(g)}});
            for (int h = 0; h < 40; ++h)
                s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
                       "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, '355030', '35', 'R')",
                       {{"g", gestor}, {"c", std::to_string(2000000 + g * 100 + h)}, {"n", "HOSPITAL " + std::to_string(h)}});
        }
        // Prepared once and rebound for every admission, so the load doesn't re-prepare each row.
        auto aih = s.prepare("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, "
                             "AH_IDENT, AH_PROC_REALIZADO, AH_DT_SAIDA, AH_SITUACAO, AH_NO_ARQ_REMESSA) values (:g, :s, "
                             "'201201', :n, :c, '355030', :l, '1', '0303140151', '20120115', '1', 'R')");
        auto err = s.prepare("insert into TB_HERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, "
                             "ER_COD, ER_COMPL, ER_NO_ARQ_REMESSA) values (:g, :s, '201201', :n, :c, :i, :cod, :compl, 'R')");
        auto val = s.prepare("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_VALOR, "
                             "VPRV_NO_ARQ_REMESSA) values (:g, :s, '201201', :n, :v, 'R')");
        for (int i = 1; i <= admissions; ++i) {
            // Admissions rotate over the 200 hospitals: i=12 gives g=2, h=2, so CNES 2000202.
            const int g = i % 5, h = (i / 5) % 40;
            const std::string gestor = "M35" + std::to_string(1000 + g) + "000";
            const std::string cnes = std::to_string(2000000 + g * 100 + h);
            const std::string num = "3512" + std::to_string(100000000 + i);
            // The batch number changes every 500 admissions: i=1 to 499 give 1000, i=500 gives
            // 1001.
            aih.set("g", gestor).set("s", std::int64_t{i}).set("n", num).set("c", cnes).set("l", std::to_string(1000 + i / 500));
            aih.execute();
            // Two rejections per admission, with indexes 0 and 1. For i=1 the codes are 011008 and
            // 011009; only index 0 has the "CAMPO" complement, index 1 has null.
            for (int e = 0; e < 2; ++e) {
                err.set("g", gestor).set("s", std::int64_t{i}).set("n", num).set("c", cnes).set("i", std::int64_t{e});
                err.set("cod", "01" + std::to_string(1001 + (i * 7 + e) % 60)).set("compl", e ? db::Value{db::Null{}} : db::Value{std::string("CAMPO")});
                err.execute();
            }
            val.set("g", gestor).set("s", std::int64_t{i}).set("n", num).set("v", 100.0 + i % 1000);
            val.execute();
        }
        // One commit for the whole load.
        s.commit();
    }
    db::Session s(p);
    // Taken after the load in this process, so the later figure can be no lower than this one.
    const long memBefore = peakKb();

    // Best of three rounds of each, alternating, so a busy moment of the machine does not
    // decide the figures.
    double tq = 1e9, tr = 1e9;
    std::size_t rows = 0, bytes = 0, pages = 0;
    long memAfter = 0;
    for (int round = 0; round < 3; ++round) {
        // The statement alone, fetched to the end, every column read.
        const auto q0 = Clock::now();
        // Reset each round, so the printed counts are one round's, not a sum.
        rows = 0;
        bytes = 0;
        {
            auto st = s.prepare(reports::trocaTabelas(
                "select er_oe_gestor, ah_mun_hosp, er_cnes, ah_lote, er_num_aih, ah_ident, er_cod, er_pa_indx, er_compl, "
                "ah_proc_realizado, ah_dt_saida, sum(vprv_valor) VALOR from TB_ERR ,TB_AIH left outer join TB_VPRV on "
                "(ah_oe_gestor = vprv_oe_gestor and ah_seq = vprv_seq_princ and ah_cmpt = vprv_cmpt) where er_oe_gestor = "
                "ah_oe_gestor and ER_OE_GESTOR like :poe_gestor and er_seq_princ = ah_seq and ER_CNES like :pCNES and "
                "er_cmpt = :pCMPT and er_cmpt = ah_cmpt and ah_mun_hosp like :pMUN_COD group by er_oe_gestor, ah_mun_hosp, "
                "er_cnes, ah_lote, er_num_aih, ah_ident, er_cod, er_pa_indx, er_compl, ah_proc_realizado, ah_dt_saida order "
                "by er_oe_gestor, ah_mun_hosp, er_cnes, ah_lote , er_num_aih, ah_ident",
                {"tb_err", "tb_aih", "tb_vprv"}, true));
            // '%' with LIKE matches every manager, hospital and municipality, so the whole month
            // is read.
            st.set("pCMPT", std::string("201201")).set("poe_gestor", std::string("%")).set("pCNES", std::string("%"));
            st.set("pMUN_COD", std::string("%"));
            auto rs = st.open();
            while (rs.next()) {
                ++rows;
                // Every column is converted to text, so the reference pays for reading values as
                // the report does.
                for (int c = 0; c < rs.columnCount(); ++c) bytes += rs.text(c).size();
            }
        }
        // Ends the transaction before the report's timing starts.
        s.commit();
        const auto q1 = Clock::now();

        // The report: the same statement, groups, look-ups and pages.
        reports::RunContext ctx{s};
        ctx.selection.cmpt = "201201";
        ctx.caption = "AIHs Rejeitadas";
        const auto r0 = Clock::now();
        // The result must hold a PreparedReport; std::get throws bad_variant_access otherwise.
        auto result = reports::runReport("LAIH02R", ctx);
        const auto r1 = Clock::now();
        const auto& report = std::get<reports::PreparedReport>(result);
        pages = report.pages.size();
        memAfter = peakKb();
        // Each best time is kept on its own, so tq and tr may come from different rounds.
        tq = std::min(tq, seconds(q0, q1));
        tr = std::min(tr, seconds(r0, r1));
    }
    std::printf("rows of the statement:        %zu (%zu bytes of text)\n", rows, bytes);
    std::printf("statement alone, to the end:  %.2f s (best of 3)\n", tq);
    std::printf("report prepared:              %.2f s, %zu pages (best of 3)\n", tr, pages);
    // Both figures are best-of-three, so one slow round does not move the ratio.
    std::printf("ratio report / statement:     %.2f (target <= 1.30)\n", tr / tq);
    std::printf("peak memory:                  %.0f MB (before the runs %.0f MB)\n", memAfter / 1024.0, memBefore / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
