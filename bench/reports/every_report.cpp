// Benchmark of every built report on a generated month imported through the real import: each
// report's preparation against its statement alone (the same statement, fetched to the end with
// every column read, nothing printed), alternating, best of several rounds; the pages, pages per
// second prepared and, with --pdf, written to PDF. Reports whose run is their own (the AIH
// mirror) have a benchmark of their own (bench_reports_mirror).
//
//   bench_reports_all [--admissions N] [--hospitals H] [--rounds R] [--keep DIR] [--pdf] [--only CODE]...
//
// Prints figures; it is not a test.
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "../common/bench_definicoes.hpp"
#include "importdts/import_run.hpp"
#include "release/ladder.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"
#include "shell/settings.hpp"

#include "render/report_painter.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
long peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}
} // namespace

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

    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("zavdts-bench-all-" + std::to_string(::getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir / "in");
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = hospitals;
    const std::string marca =
        (dir / ("admissions-" + std::to_string(admissions) + "-" + std::to_string(hospitals))).string();
    if (!fs::exists(marca)) {
        if (fs::exists(p.database)) fs::remove(p.database);
        std::printf("importing a generated month of %d admissions, %d hospitals...\n", admissions, hospitals);
        std::fflush(stdout);
        {
            db::Session s(schema::createBaseDatabase(p));
            NullLineSink quiet;
            if (!release::runLadder(s, 100, quiet)) return 1;
        }
        db::Session s(p);
        NullLineSink memo;
        NullProgress progress;
        importdts::ImportOptions opt;
        opt.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
        const fs::path archive = dtsgen::writeDtsArchive(dir / "in", gen);
        importdts::ImportRun run(s, memo, progress, opt);
        if (!run.run({archive})) {
            std::printf("import failed: %s\n", run.lastFailure().c_str());
            return 1;
        }
        fs::remove(archive);
        std::FILE* f = std::fopen(marca.c_str(), "w");
        if (f) std::fclose(f);
    }
    db::Session s(p);

    std::printf("%-8s %9s %9s %9s %6s %7s %10s %9s %7s\n", "report", "rows", "stmt s", "report s", "ratio", "pages",
                "pages/s", "PDF p/s", "peak MB");
    for (const auto& e : reports::catalogue()) {
        if (!only.empty() && std::find(only.begin(), only.end(), e.code) == only.end()) continue;
        const auto def = reports::findDefinition(e.code);
        if (!def || def->customRun) continue;
        reports::RunContext ctx{s};
        ctx.selection.cmpt = gen.month;
        ctx.caption = e.hint;
        ctx.options = bench::opcoesDeBench(s, e.code, *def, gen.month);
        double ts = 1e30, tr = 1e30;
        std::int64_t rows = 0;
        std::size_t pages = 0;
        bool vazio = false;
        reports::RunResult last;
        for (int r = 0; r < rounds; ++r) {
            auto t = Clock::now();
            rows = reports::runStatementOnly(*def, ctx);
            s.commit();
            ts = std::min(ts, since(t));
            t = Clock::now();
            last = reports::runReport(*def, ctx);
            s.commit();
            tr = std::min(tr, since(t));
            vazio = std::holds_alternative<reports::EmptyResult>(last);
            pages = vazio ? 0 : std::get<reports::PreparedReport>(last).pages.size();
        }
        double pdfRate = 0;
        if (pdf && !vazio) {
            const auto t = Clock::now();
            render::writePdf(std::get<reports::PreparedReport>(last), QString::fromStdString((dir / "r.pdf").string()));
            pdfRate = pages / since(t);
        }
        if (vazio) {
            std::printf("%-8s %9lld %9.3f %9.3f %6.2f %7s (%s)\n", e.code.c_str(), static_cast<long long>(rows), ts, tr,
                        tr / ts, "-", std::get<reports::EmptyResult>(last).message.c_str());
        } else {
            std::printf("%-8s %9lld %9.3f %9.3f %6.2f %7zu %10.0f %9.0f %7ld\n", e.code.c_str(),
                        static_cast<long long>(rows), ts, tr, tr / ts, pages, pages / tr, pdfRate, peakMb());
        }
        std::fflush(stdout);
    }
    std::printf("ratio: report / statement alone (target <= 1.30)\n");
    if (keep.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
