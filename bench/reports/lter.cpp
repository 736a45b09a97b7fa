// Benchmark of the production reports by executor and credit receiver on a generated month
// imported through the real import: each report prepared for the whole month against its
// statement alone (run over the same month, fetched to the end, every column read), alternating,
// best of several rounds, and the peak memory. The figures to compare are the ratios.
//
//   bench_reports_lter [--admissions N] [--rounds R] [--keep DIR]
//
// Prints figures; it is not a test.
#include "bench_support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace zav;

int main(int argc, char** argv) {
    int admissions = 50000, rounds = 3;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "--admissions" && i + 1 < argc) admissions = std::atoi(argv[++i]);
        else if (o == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (o == "--keep" && i + 1 < argc) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_reports_lter [--admissions N] [--rounds R] [--keep DIR]\n");
            return 2;
        }
    }
    const fs::path dir = bench::workFolder("lter", keep);
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = 50;
    db::Session s(bench::generatedMonth(dir, gen));

    bench::printComparisonHeading();
    for (const char* code : {"LTER14", "LTER15", "LTER16", "LTER17", "LTER18", "LTER19", "LTER20", "LTER21", "LTER22",
                             "LTER23"}) {
        reports::Selection sel;
        sel.cmpt = gen.month;
        bench::printComparison(code, bench::compareReport(s, code, sel, rounds));
    }
    bench::printComparisonTarget(1.30);
    if (keep.empty()) fs::remove_all(dir);
    return 0;
}
