#include "bench_support.hpp"

#include "bench_definicoes.hpp"

#include "importdts/import_run.hpp"
#include "line_sink.hpp"
#include "progress.hpp"
#include "release/ladder.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"
#include "shell/settings.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::bench {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double cpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long peakKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::string monthAfter(const std::string& first, int k) {
    int y = std::stoi(first.substr(0, 4)), m = std::stoi(first.substr(4, 2)) + k;
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    char b[8];
    std::snprintf(b, sizeof b, "%04d%02d", y, m);
    return b;
}

void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

fs::path workFolder(const std::string& bench, const std::string& keep) {
    const fs::path dir =
        keep.empty() ? fs::temp_directory_path() / ("zavdts-bench-" + bench + "-" + std::to_string(::getpid())) : fs::path(keep);
    fs::create_directories(dir / "in");
    return dir;
}

void createDatabase(const db::ConnectParams& p) {
    if (fs::exists(p.database)) fs::remove(p.database);
    db::Session s(schema::createBaseDatabase(p));
    NullLineSink quiet;
    if (!release::runLadder(s, 100, quiet)) fail("the release ladder failed on " + p.database);
}

double importArchives(db::Session& s, const std::vector<fs::path>& archives) {
    NullLineSink memo;
    NullProgress progress;
    importdts::ImportOptions opt;
    opt.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
    const auto t = Clock::now();
    importdts::ImportRun run(s, memo, progress, opt);
    if (!run.run(archives)) fail("import failed: " + run.lastFailure());
    const double seconds = since(t);
    for (const auto& a : archives) fs::remove(a);
    return seconds;
}

db::ConnectParams generatedMonth(const fs::path& dir, const dtsgen::DtsOptions& gen) {
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    const fs::path marker = dir / ("month-" + gen.month + "-" + std::to_string(gen.admissions) + "-" +
                                   std::to_string(gen.hospitals) + "-" + std::to_string(gen.opmSuppliers));
    if (fs::exists(marker) && fs::exists(p.database)) return p;
    std::printf("importing a generated month of %d admissions, %d hospitals...\n", gen.admissions, gen.hospitals);
    std::fflush(stdout);
    createDatabase(p);
    db::Session s(p);
    importArchives(s, {dtsgen::writeDtsArchive(dir / "in", gen)});
    std::ofstream(marker).put('\n');
    return p;
}

Comparison compareReport(db::Session& s, const std::string& code, const reports::Selection& sel, int rounds,
                         reports::RunResult* last, const reports::OptionValues* options) {
    const auto def = reports::findDefinition(code);
    const reports::CatalogueEntry* e = reports::findReport(code);
    if (!def || !e) fail("no built report " + code);
    Comparison c;
    for (int r = 0; r < std::max(rounds, 1); ++r) {
        reports::RunContext ctx{s};
        ctx.selection = sel;
        ctx.caption = e->hint;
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
        if (const auto* rep = std::get_if<reports::PreparedReport>(&result)) {
            c.pages = rep->pages.size();
            c.empty.clear();
        } else {
            c.pages = 0;
            c.empty = std::get<reports::EmptyResult>(result).message;
        }
        if (last) *last = std::move(result);
    }
    c.peakKb = peakKb();
    return c;
}

void printComparisonHeading() {
    std::printf("%-8s %9s %8s %9s %9s %6s %8s %8s %6s %8s\n", "report", "rows", "pages", "stmt s", "report s", "ratio",
                "stmt cpu", "rep cpu", "ratio", "peak MB");
}

void printComparison(const std::string& code, const Comparison& c) {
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
