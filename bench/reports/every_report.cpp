// Benchmark of every built report on a generated month imported through the real import: each
// report's preparation against its statement alone (the same statement, fetched to the end with
// every column read, nothing printed), alternating, best of several rounds; the pages, pages per
// second prepared and, with --pdf, written to PDF. Reports whose run is their own (the AIH
// mirror) have a benchmark of their own (bench_reports_mirror).
//
//   bench_reports_all [--admissions N] [--hospitals H] [--rounds R] [--keep DIR] [--pdf] [--only CODE]...
//
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/registry.hpp"

#include "render/report_painter.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::bench;

namespace {

int run(int argc, char** argv) {
    Args args(argc, argv, "Every built report against its statement alone, on a generated month.");
    const int admissions = args.integer("--admissions", 50000, "admissions of the generated month");
    const int hospitals = args.integer("--hospitals", 40, "hospitals of the generated month");
    const int rounds = std::max(1, args.integer("--rounds", 3, "rounds, the best one counts"));
    const std::string keep = args.text("--keep", "DIR", "", "keep the database in DIR and use it again");
    const bool pdf = args.flag("--pdf", "write each report's pages to PDF too");
    const std::vector<std::string> only = args.repeated("--only", "CODE", "only this report");
    args.done();
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    const WorkFolder work("all", keep);
    const fs::path& dir = work.path();
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = hospitals;
    db::Session s(generatedMonth(dir, gen));

    printComparisonHeading();
    for (const auto& e : reports::catalogue()) {
        if (!only.empty() && std::find(only.begin(), only.end(), e.code) == only.end()) continue;
        const auto def = reports::findDefinition(e.code);
        if (!def || def->customRun) continue;
        reports::Selection sel;
        sel.cmpt = gen.month;
        reports::RunResult last;
        const Comparison c = compareReport(s, e.code, sel, rounds, &last);
        printComparison(e.code, c);
        if (pdf && c.empty.empty()) {
            const auto t = Clock::now();
            render::writePdf(std::get<reports::PreparedReport>(last), QString::fromStdString((dir / "r.pdf").string()));
            std::printf("%-8s %zu pages to PDF: %.0f pages/s\n", e.code.c_str(), c.pages, c.pages / since(t));
        }
    }
    printComparisonTarget(1.30);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
