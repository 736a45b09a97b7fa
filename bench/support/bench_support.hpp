#pragma once
// What the benchmark programs share: clocks (wall and processor), the peak memory, the folder of
// a run, and consolidated databases filled through the real import from generated months.
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "reports/framework/report_run.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zav::bench {

using Clock = std::chrono::steady_clock;

// Seconds elapsed since `t`.
double since(Clock::time_point t);

// Processor time of this process, in seconds. The embedded database engine runs inside the
// process, so this counts the engine's work too; on a machine shared with other work it grows
// much less with the load than the wall clock does.
double cpuSeconds();

// Peak resident memory of this process so far, in KB.
long peakKb();

// Wall and processor time of one piece of work; `best` keeps the smaller of each over rounds.
struct Elapsed {
    double wall = 1e30, cpu = 1e30;
    void best(const Elapsed& e) {
        wall = std::min(wall, e.wall);
        cpu = std::min(cpu, e.cpu);
    }
};
template <class F>
Elapsed measure(F&& f) {
    const auto t = Clock::now();
    const double c = cpuSeconds();
    f();
    return {since(t), cpuSeconds() - c};
}

// The competência `k` months after `first` (both YYYYMM).
std::string monthAfter(const std::string& first, int k);

// Prints `message` on standard error and ends the program with status 1.
[[noreturn]] void fail(const std::string& message);

// The folder of a run: `keep` when given (kept afterwards), otherwise a fresh folder under the
// temporary folder named after the bench and this process.
std::filesystem::path workFolder(const std::string& bench, const std::string& keep);

// A new consolidated database at the current schema (the base database and the release ladder).
void createDatabase(const db::ConnectParams& p);

// Imports `archives` through the real import and removes them; the import's time in seconds.
double importArchives(db::Session& s, const std::vector<std::filesystem::path>& archives);

// A database in `dir` holding the generated month `gen`, imported through the real import; a
// database left by an earlier run with the same figures (a marker file beside it says which) is
// used as it is.
db::ConnectParams generatedMonth(const std::filesystem::path& dir, const dtsgen::DtsOptions& gen);

// One report's preparation against its statement alone (the same statement, fetched to the end
// with every column read, nothing printed, after what the report reads before its lines), alternating, best of `rounds`, for the selection
// `sel`. `last` keeps the report's last result when given.
struct Comparison {
    std::int64_t rows = 0;
    std::size_t pages = 0;
    std::string empty;  // the empty-result message, when the selection printed nothing
    Elapsed statement, report;
    long peakKb = 0;
};
// The report's options are `options` when given, otherwise what opcoesDeBench gives it.
Comparison compareReport(db::Session& s, const std::string& code, const reports::Selection& sel, int rounds,
                         reports::RunResult* last = nullptr, const reports::OptionValues* options = nullptr);

// A table of comparisons: the heading once, then a line per report. The ratios are the report's
// time over its statement's, by the wall clock and by processor time.
void printComparisonHeading();
void printComparison(const std::string& code, const Comparison& c);
void printComparisonTarget(double target);

} // namespace zav::bench
