/*
 * Implements the shared bench machinery: an argument parser, a main() wrapper, clocks,
 * child-process runners and database helpers. Every Args call records its usage and help through
 * declare() and claims argv tokens by marking the parallel taken_ vector, so done(), called last,
 * can refuse whatever no call claimed. Both child runners publish the child's pid in childAtWork,
 * and the interrupt hook, installed once through db::onInterrupt, sends that pid SIGTERM. Failures
 * go through fail(), which throws up to guarded(). The database helpers build a fresh database,
 * import generated archives and time each report against its bare statement.
 */
#include "bench_support.hpp"

#include "bench_definicoes.hpp"

#include "db/interrupt.hpp"
#include "error.hpp"

#include "importdts/import_run.hpp"
#include "line_sink.hpp"
#include "progress.hpp"
#include "release/ladder.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"
#include "shell/settings.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The process environment, which runProcess copies into the child, leaving out each variable it
// replaces.
extern char** environ;

namespace zav::bench {

// std::min(argc, 1) skips argv[0] yet keeps the range valid when argc is 0; taken_ starts all
// false, one flag per token.
Args::Args(int argc, char** argv, std::string about)
    : program_(fs::path(argc > 0 ? argv[0] : "bench").filename().string()), about_(std::move(about)),
      tokens_(argv + std::min(argc, 1), argv + argc), taken_(tokens_.size(), false) {}

// Appends to the synopsis in call order, so the usage line lists options and operands in the order
// the bench asked for them.
void Args::declare(std::vector<Entry>& to, const std::string& shape, const std::string& synopsis,
                   const std::string& help) {
    to.push_back({shape, help});
    synopsis_ += " " + synopsis;
}

// Claims every untaken occurrence of `option` together with the token after it, whatever that
// token is, so in `--keep --help` the word "--help" becomes the value of --keep.
std::vector<std::string> Args::values(const std::string& option) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        if (taken_[i] || tokens_[i] != option) continue;
        taken_[i] = true;
        if (i + 1 >= tokens_.size()) {
            // Only the first refusal is kept, so done() names the earliest problem found.
            if (refusal_.empty()) refusal_ = option + " needs a value";
            continue;
        }
        taken_[++i] = true;
        found.push_back(tokens_[i]);
    }
    return found;
}

// from_chars must consume the whole text: "12x" stops at 'x', so `at != end` refuses it. On
// failure the result is 0 and parsing goes on, but done() will exit with 2.
int Args::number(const std::string& what, const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || at != end || text.empty()) {
        if (refusal_.empty()) refusal_ = what + " wants a whole number, not \"" + text + "\"";
        return 0;
    }
    return v;
}

int Args::integer(const std::string& option, int fallback, const std::string& help) {
    declare(options_, option + " N", "[" + option + " N]", help + " (" + std::to_string(fallback) + ")");
    const auto v = values(option);
    // With repeats the last value wins: `--rounds 3 --rounds 5` gives 5, and both occurrences are
    // taken, so neither is refused.
    return v.empty() ? fallback : number(option, v.back());
}

std::vector<int> Args::integers(const std::string& option, const std::vector<int>& fallback,
                                const std::string& help) {
    std::string shown;
    // A fallback of {1, 2, 4} is shown as "1,2,4" in both the synopsis and the help.
    for (int n : fallback) shown += (shown.empty() ? "" : ",") + std::to_string(n);
    declare(options_, option + " N,N...", "[" + option + " " + shown + "]", help + " (" + shown + ")");
    const auto v = values(option);
    if (v.empty()) return fallback;
    std::vector<int> list;
    std::stringstream parts(v.back());
    std::string part;
    while (std::getline(parts, part, ',')) list.push_back(number(option, part));
    return list;
}

std::string Args::text(const std::string& option, const std::string& placeholder, const std::string& fallback,
                       const std::string& help) {
    declare(options_, option + " " + placeholder, "[" + option + " " + placeholder + "]",
            fallback.empty() ? help : help + " (" + fallback + ")");
    const auto v = values(option);
    return v.empty() ? fallback : v.back();
}

std::vector<std::string> Args::repeated(const std::string& option, const std::string& placeholder,
                                        const std::string& help) {
    declare(options_, option + " " + placeholder, "[" + option + " " + placeholder + "]...",
            help + " (repeatable)");
    return values(option);
}

bool Args::flag(const std::string& option, const std::string& help) {
    declare(options_, option, "[" + option + "]", help);
    bool on = false;
    for (std::size_t i = 0; i < tokens_.size(); ++i)
        if (!taken_[i] && tokens_[i] == option) on = taken_[i] = true;
    return on;
}

// Takes the first untaken token not starting with '-'. This is why options must be declared first:
// otherwise an option's value could be taken here. A negative number such as "-3" is never an
// operand and is refused as an unknown option.
int Args::operand(const std::string& name, int fallback, const std::string& help) {
    declare(operands_, name, "[" + name + "]", help + " (" + std::to_string(fallback) + ")");
    for (std::size_t i = 0; i < tokens_.size(); ++i)
        if (!taken_[i] && tokens_[i].rfind('-', 0) != 0) {
            taken_[i] = true;
            return number(name, tokens_[i]);
        }
    return fallback;
}

std::vector<std::string> Args::operands(const std::string& name, const std::vector<std::string>& fallback,
                                        const std::string& help) {
    std::string shown;
    for (const auto& f : fallback) shown += (shown.empty() ? "" : " ") + f;
    declare(operands_, name + "...", "[" + name + "...]", shown.empty() ? help : help + " (" + shown + ")");
    std::vector<std::string> found;
    // Takes every remaining token that does not start with '-', in command-line order.
    for (std::size_t i = 0; i < tokens_.size(); ++i)
        if (!taken_[i] && tokens_[i].rfind('-', 0) != 0) {
            taken_[i] = true;
            found.push_back(tokens_[i]);
        }
    return found.empty() ? fallback : found;
}

std::string Args::usageLine() const { return "usage: " + program_ + synopsis_ + "\n"; }

void Args::done() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        // Asked for anywhere, even where an option's value was due (`--keep --help`).
        if (tokens_[i] == "--help" || tokens_[i] == "-h") {
            std::string text = usageLine() + about_ + "\n";
            // 10 is the length of "-h, --help". Each help column starts three spaces past the
            // longest shape: with a width of 12, "--rounds N" (10) gets 5 spaces.
            std::size_t width = 10;  // "-h, --help"
            for (const auto* list : {&operands_, &options_})
                for (const Entry& e : *list) width = std::max(width, e.shape.size());
            auto line = [&](const std::string& shape, const std::string& help) {
                text += "  " + shape + std::string(width - shape.size() + 3, ' ') + help + "\n";
            };
            for (const auto* list : {&operands_, &options_})
                for (const Entry& e : *list) line(e.shape, e.help);
            line("-h, --help", "this text");
            std::fputs(text.c_str(), stdout);
            // Help is checked before the refusal, so it ends with 0 even when other arguments were
            // bad.
            std::exit(0);
        }
        // The first untaken token decides the message: a leading '-' makes it an unknown option,
        // anything else an unexpected argument.
        if (!taken_[i] && refusal_.empty())
            refusal_ =
                (tokens_[i].rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + tokens_[i];
    }
    if (refusal_.empty()) return;
    std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), refusal_.c_str(), usageLine().c_str());
    std::exit(2);
}

int guarded(const std::function<int()>& body) {
    // Starts at 1 so that a body that throws yields status 1.
    int status = 1;
    try {
        status = body();
    } catch (const std::exception& e) {
        // When an interrupt was requested, the exception is the consequence of the cancelled
        // statement, so its text is not printed.
        if (!db::interruptRequested()) std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        if (!db::interruptRequested()) std::fprintf(stderr, "failed\n");
    }
    if (!db::interruptRequested()) return status;
    // Flushes stdout so buffered lines appear before the note on stderr; SIGINT (2) gives 130.
    std::fflush(stdout);
    std::fprintf(stderr, "interrompido (%s)\n", db::interruptSignalName());
    return 128 + db::interruptSignal();
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double cpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    // If the file cannot be opened or read, the stream is failed and "?" is returned.
    return in ? a + " " + b + " " + c : std::string("?");
}

long peakKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // On Linux, ru_maxrss is in kilobytes.
    return u.ru_maxrss;
}

std::string monthAfter(const std::string& first, int k) {
    // Worked example: "202311" with k = 3 gives m = 14, then y += 13/12 = 1, giving 2024, and m =
    // 13 % 12 + 1 = 2, so the result is "202402".
    int y = std::stoi(first.substr(0, 4)), m = std::stoi(first.substr(4, 2)) + k;
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    // Eight bytes hold a four-digit year, two-digit month and the terminator.
    char b[8];
    std::snprintf(b, sizeof b, "%04d%02d", y, m);
    return b;
}

void fail(const std::string& message) { throw Error(message); }

namespace {
// The child at work, ended by a signal to this process (0 when none).
std::atomic<pid_t> childAtWork{0};
std::once_flag childHook;

void endChildAtWork() {
    // Loads once, so the pid tested is the pid signalled.
    if (const pid_t child = childAtWork.load()) ::kill(child, SIGTERM);
}
} // namespace

bool inChildProcess(const std::function<void()>& work) {
    // Shares the once_flag with runProcess, so the hook is registered a single time whichever
    // runner goes first.
    std::call_once(childHook, [] { db::onInterrupt(endChildAtWork); });
    std::fflush(stdout);  // the child must not print this process's buffered lines again
    const pid_t child = ::fork();
    if (child < 0) fail("could not start a child process");
    if (child == 0) {
        // Blocked here for the signal thread, which the child does not have.
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        work();
        // The flush is needed because _exit skips stdio flushing and the static destructors
        // inherited from this process.
        std::fflush(stdout);
        ::_exit(0);
    }
    childAtWork = child;
    if (db::interruptRequested()) endChildAtWork();  // a signal that came before the child was known
    int status = 0;
    // Retries on EINTR, so a signal handled during the wait does not lose the child's status.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    childAtWork = 0;
    // The interrupt is checked only after the child is reaped, so no zombie is left behind.
    if (db::interruptRequested()) fail("interrupted");
    // A child ended by a signal is not WIFEXITED and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path programBeside(const std::string& name) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // If /proc/self/exe cannot be read, the program is looked for in the current directory.
    const fs::path p = (ec ? fs::path(".") : self.parent_path()) / name;
    if (!fs::exists(p)) fail("program not found beside this bench: " + p.string());
    return p;
}

Elapsed runProcess(const fs::path& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env) {
    std::call_once(childHook, [] { db::onInterrupt(endChildAtWork); });
    // argv points into argStore's strings, and envp into envStore's, so both stores must outlive
    // posix_spawn.
    std::vector<std::string> argStore{program.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        bool replaced = false;
        // Matching on "KEY=" as a prefix keeps key "A" from dropping "AB=...". With env {A=1} and
        // an inherited A=0, the child sees only A=1.
        for (const auto& [k, _] : env) replaced = replaced || v.rfind(k + "=", 0) == 0;
        if (!replaced) envStore.push_back(v);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // mkstemp makes a unique file, which is unlinked at once. The open descriptor keeps it usable
    // and nothing is left on disk.
    char errName[] = "/tmp/zavdts-bench-err-XXXXXX";
    const int errFd = ::mkstemp(errName);
    if (errFd < 0) fail("could not make a temporary file");
    ::unlink(errName);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // Without this, the child would inherit the blocked mask this process keeps for its signal
    // thread and could not be ended by SIGTERM.
    posix_spawnattr_setsigmask(&attr, &none);  // this process keeps its signals for its own thread
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    // The clock starts before the spawn, so wall time includes process start-up.
    const auto t = Clock::now();
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, argStore[0].c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        ::close(errFd);
        fail("could not start " + program.string() + ": " + std::strerror(rc));
    }
    childAtWork = child;
    if (db::interruptRequested()) endChildAtWork();
    int status = 0;
    rusage u{};
    // wait4 also fills the child's resource usage, covering user and system time.
    while (::wait4(child, &status, 0, &u) < 0 && errno == EINTR) {
    }
    childAtWork = 0;
    Elapsed e;
    e.wall = since(t);
    e.cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    // The child is reaped before failing, so an interrupt leaves no zombie.
    if (db::interruptRequested()) {
        ::close(errFd);
        fail("interrupted");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string err(4096, '\0');
        // The child's writes moved the shared file offset, so pread reads from offset 0 and takes
        // up to the first 4096 bytes.
        const ssize_t n = ::pread(errFd, err.data(), err.size(), 0);
        err.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(errFd);
        fail(program.filename().string() + " ended with status " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ": " + err);
    }
    ::close(errFd);
    return e;
}

WorkFolder::WorkFolder(const std::string& bench, const std::string& keep)
    : path_(keep.empty()
                ? fs::temp_directory_path() / ("zavdts-bench-" + bench + "-" + std::to_string(::getpid()))
                : fs::path(keep)),
      kept_(!keep.empty()) {
    fs::create_directories(path_ / "in");
}

WorkFolder::~WorkFolder() {
    if (kept_) return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing during unwinding.
    fs::remove_all(path_, ec);
}

void createDatabase(const db::ConnectParams& p) {
    // Any file already at the path is removed first, so the database is built from nothing.
    if (fs::exists(p.database)) fs::remove(p.database);
    db::Session s(schema::createBaseDatabase(p));
    NullLineSink quiet;
    if (!release::runLadder(s, 100, quiet)) fail("the release ladder failed on " + p.database);
}

double loadTwoManagerMonths(db::Session& s, const fs::path& dir, const std::vector<std::string>& months,
                            int admissions, int hospitals) {
    dtsgen::DtsOptions gen;
    // Integer halving: 10001 admissions give 5000 to each manager.
    gen.admissions = admissions / 2;  // each of the two managers
    gen.hospitals = hospitals;
    gen.otherMunicipality = "350950";
    double total = 0;
    for (std::size_t m = 0; m < months.size(); ++m) {
        // Seeding by month index makes the months differ from each other while a rerun repeats
        // them.
        gen.seed = m + 1;
        const double seconds = importArchives(s, dtsgen::writeDtsArchives(dir / "in", gen, {months[m]}, "EM"));
        total += seconds;
        std::printf("  %s loaded (%.1f s)\n", months[m].c_str(), seconds);
        std::fflush(stdout);
    }
    std::printf("import: %.1f s in all\n", total);
    return total;
}

double importArchives(db::Session& s, const std::vector<fs::path>& archives) {
    NullLineSink memo;
    NullProgress progress;
    importdts::ImportOptions opt;
    opt.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
    const auto t = Clock::now();
    importdts::ImportRun run(s, memo, progress, opt);
    // fail() throws before the archives are removed, so they remain after a failed import.
    if (!run.run(archives)) fail("import failed: " + run.lastFailure());
    const double seconds = since(t);
    for (const auto& a : archives) fs::remove(a);
    return seconds;
}

db::ConnectParams generatedMonth(const fs::path& dir, const dtsgen::DtsOptions& gen) {
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    // For example, month 202401 with 5000 admissions, 20 hospitals and 3 suppliers gives
    // "month-202401-5000-20-3". Options outside the name, such as the seed, do not force a new
    // import.
    const fs::path marker = dir / ("month-" + gen.month + "-" + std::to_string(gen.admissions) + "-" +
                                   std::to_string(gen.hospitals) + "-" + std::to_string(gen.opmSuppliers));
    if (fs::exists(marker) && fs::exists(p.database)) return p;
    std::printf("importing a generated month of %d admissions, %d hospitals...\n", gen.admissions, gen.hospitals);
    std::fflush(stdout);
    createDatabase(p);
    db::Session s(p);
    importArchives(s, {dtsgen::writeDtsArchive(dir / "in", gen)});
    // The marker is written only after a successful import, so a failed run imports again next
    // time.
    std::ofstream(marker).put('\n');
    return p;
}

Comparison compareReport(db::Session& s, const std::string& code, const reports::Selection& sel, int rounds,
                         reports::RunResult* last, const reports::OptionValues* options) {
    const auto def = reports::findDefinition(code);
    const reports::CatalogueEntry* e = reports::findReport(code);
    if (!def || !e) fail("no built report " + code);
    Comparison c;
    // Fewer than one round is treated as one. Each round times the statement and then the report,
    // and best() keeps each minimum.
    for (int r = 0; r < std::max(rounds, 1); ++r) {
        reports::RunContext ctx{s};
        ctx.selection = sel;
        ctx.caption = e->hint;
        // Computed outside the timings. The first call may store the "BENCH" definition, and later
        // calls find it and only set the option.
        ctx.options = options ? *options : opcoesDeBench(s, code, *def, sel.cmpt);
        c.statement.best(measure([&] {
            // What the report reads before its lines counts with its statement.
            if (def->beforeRun) def->beforeRun(ctx);
            c.rows = reports::runStatementOnly(*def, ctx);
            s.commit();
        }));
        reports::RunResult result;
        c.report.best(measure([&] {
            result = reports::runReport(*def, ctx);
            s.commit();
        }));
        // Pages and the empty message reflect the last round only.
        if (const auto* rep = std::get_if<reports::PreparedReport>(&result)) {
            c.pages = rep->pages.size();
            c.empty.clear();
        } else {
            c.pages = 0;
            c.empty = std::get<reports::EmptyResult>(result).message;
        }
        if (last) *last = std::move(result);
    }
    // Peak memory is process-wide, so it includes everything done before this report.
    c.peakKb = peakKb();
    return c;
}

void printComparisonHeading() {
    std::printf("%-8s %9s %8s %9s %9s %6s %8s %8s %6s %8s\n", "report", "rows", "pages", "stmt s", "report s", "ratio",
                "stmt cpu", "rep cpu", "ratio", "peak MB");
}

void printComparison(const std::string& code, const Comparison& c) {
    // Ratios are the best report time over the best statement time; peakKb / 1024 is printed as
    // whole megabytes.
    std::printf("%-8s %9lld %8zu %9.3f %9.3f %6.2f %8.3f %8.3f %6.2f %8ld%s%s\n", code.c_str(),
                static_cast<long long>(c.rows), c.pages, c.statement.wall, c.report.wall, c.report.wall / c.statement.wall,
                c.statement.cpu, c.report.cpu, c.report.cpu / c.statement.cpu, c.peakKb / 1024,
                c.empty.empty() ? "" : "  empty: ", c.empty.c_str());
    std::fflush(stdout);
}

void printComparisonTarget(double target) {
    std::printf("ratio: report / statement alone, wall clock and processor time (target <= %.2f)\n", target);
}

} // namespace zav::bench
