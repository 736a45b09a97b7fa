#pragma once
// What the benchmark programs share: the command line, the end of main() (on a failure or a
// signal), clocks (wall and processor), the peak memory, the folder of a run, work in a child
// process, and consolidated databases filled through the real import from generated months.
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "reports/framework/report_run.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zav::bench {

// The command line of a bench. Each option and operand is taken by one call, with its default
// and a line of help; the calls also make the usage. Options are taken first, then the operands
// in their order. done() prints the usage and ends with 0 on --help or -h (anywhere), and
// refuses (one line naming the argument, then the usage, status 2) an argument no call took, an
// option without its value or a number that is not one. Nothing a bench does before done() may
// do any work.
class Args {
public:
    // `about`: one line saying what the bench measures, printed under the usage by --help.
    Args(int argc, char** argv, std::string about);

    // --option N.
    int integer(const std::string& option, int fallback, const std::string& help);
    // --option N,N,...
    std::vector<int> integers(const std::string& option, const std::vector<int>& fallback,
                              const std::string& help);
    // --option VALUE; the default is shown when it is not empty.
    std::string text(const std::string& option, const std::string& placeholder, const std::string& fallback,
                     const std::string& help);
    // --option VALUE, as many times as given.
    std::vector<std::string> repeated(const std::string& option, const std::string& placeholder,
                                      const std::string& help);
    // --option, off by default.
    bool flag(const std::string& option, const std::string& help);
    // The next operand, a number.
    int operand(const std::string& name, int fallback, const std::string& help);
    // Every operand left; `fallback` when none is.
    std::vector<std::string> operands(const std::string& name, const std::vector<std::string>& fallback,
                                      const std::string& help);

    void done();

private:
    struct Entry {
        std::string shape, help;
    };
    std::string program_, about_;
    std::vector<std::string> tokens_;
    std::vector<bool> taken_;
    std::vector<Entry> options_, operands_;
    std::string synopsis_;  // the usage's line, as the calls make it
    std::string refusal_;   // the first argument refused
    void declare(std::vector<Entry>& to, const std::string& shape, const std::string& synopsis,
                 const std::string& help);
    // The values of every occurrence of `option`, each taken with it.
    std::vector<std::string> values(const std::string& option);
    int number(const std::string& what, const std::string& text);
    std::string usageLine() const;
};

// The whole of a bench's main() after the interrupt handling is installed: what `body` returns,
// or, when it throws, the failure's text on standard error and 1. When SIGINT or SIGTERM
// interrupted the run (the engine's statement cancelled, the flow unwound), "interrompido" and
// 128 + the signal, however the body ended.
int guarded(const std::function<int()>& body);

using Clock = std::chrono::steady_clock;

// Seconds elapsed since `t`.
double since(Clock::time_point t);

// Processor time of this process, in seconds. The embedded database engine runs inside the
// process, so this counts the engine's work too; on a machine shared with other work it grows
// much less with the load than the wall clock does.
double cpuSeconds();

// Peak resident memory of this process so far, in KB.
long peakKb();

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it ("6.12 5.80 4.31"),
// to print beside a figure measured on a shared machine.
std::string loadAverage();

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

// Fails the run with `message`: thrown, so the open sessions roll back and detach on the way to
// guarded(), which prints it and ends with status 1.
[[noreturn]] void fail(const std::string& message);

// Runs `work` in a child process (a figure of its own, such as its peak memory) and waits for
// it; whether it ended with status 0. The child does no database work and takes the signals
// as a plain program does; a signal to this process ends the child too, and the run fails here
// as interrupted.
bool inChildProcess(const std::function<void()>& work);

// A program of the build, in the folder of this bench's own program (zavdts-cli, dtsgen).
std::filesystem::path programBeside(const std::string& name);

// Runs `program` as a user does, a process of its own with `args`, the variables of `env` added
// to this process's environment, no input and its output discarded; its wall time and processor
// time (user and system, of the process and the children it waited for). The run fails, with
// the program's last error lines, when it does not end with 0; a signal to this process ends it.
Elapsed runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {});

// The folder of a run, with an "in" folder for archives: `keep` when given (kept afterwards),
// otherwise a fresh folder under the temporary folder named after the bench and this process,
// removed when the run ends however it ends (a failure or a signal too). Made before the
// sessions on a database in it, so they close first.
class WorkFolder {
public:
    WorkFolder(const std::string& bench, const std::string& keep);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool kept_;
};

// A new consolidated database at the current schema (the base database and the release ladder).
void createDatabase(const db::ConnectParams& p);

// Imports `archives` through the real import and removes them; the import's time in seconds.
double importArchives(db::Session& s, const std::vector<std::filesystem::path>& archives);

// Generates and imports, month after month, the months of two managers sharing CNES numbers (a
// state and a municipal manager, `admissions` a month between them, `hospitals` hospitals, a
// second municipality), printing each month's import time; answers the time of all of them.
double loadTwoManagerMonths(db::Session& s, const std::filesystem::path& dir, const std::vector<std::string>& months,
                            int admissions, int hospitals);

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
