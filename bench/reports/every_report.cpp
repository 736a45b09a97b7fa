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

int main(int argc, char** argv) {
    int admissions = 50000, hospitals = 40, rounds = 3;
    bool pdf = false;
    std::string keep;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "--admissions" && i + 1 < argc) admissions = std::atoi(argv[++i]);
        else if (o == "--hospitals" && i + 1 < argc) hospitals = std::atoi(argv[++i]);
        else if (o == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (o == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (o == "--only" && i + 1 < argc) only.push_back(argv[++i]);
        else if (o == "--pdf") pdf = true;
        else {
            std::fprintf(stderr, "usage: bench_reports_all [--admissions N] [--hospitals H] [--rounds R] [--keep DIR] "
                                 "[--pdf] [--only CODE]...\n");
            return 2;
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    const fs::path dir = workFolder("all", keep);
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
    if (keep.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
