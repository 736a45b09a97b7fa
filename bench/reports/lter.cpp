// Benchmark of the production reports by executor and credit receiver on a generated month
// imported through the real import: each report prepared for the whole month against its
// statement alone (run over the same month, fetched to the end, every column read), alternating,
// best of several rounds, and the peak memory. The figures to compare are the ratios.
//
//   bench_reports_lter [--admissions N] [--rounds R] [--keep DIR]
//
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace zav;

namespace {

int run(int argc, char** argv) {
    bench::Args args(argc, argv,
                     "The production reports by executor and credit receiver against their statements.");
    const int admissions = args.integer("--admissions", 50000, "admissions of the generated month");
    const int rounds = std::max(1, args.integer("--rounds", 3, "rounds, the best one counts"));
    const std::string keep = args.text("--keep", "DIR", "", "keep the database in DIR and use it again");
    args.done();
    const bench::WorkFolder work("lter", keep);
    const fs::path& dir = work.path();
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
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
