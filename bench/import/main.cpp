// Import benchmark: a generated month imported into a fresh consolidated database, embedded and,
// when a server is named, through that server. Prints history rows per second (over the whole
// import and over the history tables' copy), the engine's own INSERT ... SELECT rate for the
// same rows and their ratio, what a second archive of the same month costs next to its
// admission rows, and the process's peak memory.
//
//   bench_import [ADMISSIONS [LINKS]] [--server HOST/PORT --server-dir DIR --server-password P]
//
// The server options default to ZAVDTS_TEST_SERVER, ZAVDTS_TEST_SERVER_DIR and
// ZAVDTS_TEST_SERVER_PASSWORD (scripts/test-server.sh starts a private server and sets them).
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "importdts/import_run.hpp"
#include "importdts/removal.hpp"
#include "shell/settings.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::int64_t count(db::Session& s, const std::string& sql) {
    auto rs = s.query(sql);
    const auto n = rs.next() ? rs.integer(0) : 0;
    rs.close();
    s.commit();
    return n;
}

const char* const kHistory[] = {"TB_HAIH", "TB_HPA", "TB_HERR", "TB_HADV", "TB_HLA", "TB_HOPM", "TB_HRC", "TB_HVPRV",
                                "TB_HAIH_UL", "TB_HAIH_MSG"};

std::int64_t historyRows(db::Session& s) {
    std::int64_t n = 0;
    for (const char* t : kHistory) n += count(s, std::string("select count(*) from ") + t);
    return n;
}

double historySeconds(const importdts::ImportRun& run) {
    double total = 0;
    for (const auto& t : run.results()[0].tables)
        for (const char* h : kHistory)
            if (t.target == h) total += t.seconds;
    return total;
}

// Peak resident memory of this process in MB (the embedded engine included).
double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

const char* envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Imports the two archives into a fresh database named by `p` and prints the figures.
bool measure(const char* label, const db::ConnectParams& p, const fs::path& a, const fs::path& b, bool engineCopy) {
    bench::createDatabase(p);
    db::Session s(p);
    NullLineSink memo;
    NullProgress progress;
    importdts::ImportOptions opt;
    opt.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);

    std::printf("== %s (%s)\n", label, p.database.c_str());
    auto t0 = Clock::now();
    importdts::ImportRun first(s, memo, progress, opt);
    if (!first.run({a})) {
        std::printf("import failed: %s\n", first.lastFailure().c_str());
        return false;
    }
    const double t1 = seconds(t0);
    const std::int64_t h1 = historyRows(s);
    const double hs = historySeconds(first);
    std::int64_t total1 = 0;
    for (const auto& t : first.results()[0].tables) total1 += t.inserted + t.present;
    std::printf("first archive: %.2f s, %lld history rows, %.0f history rows/s over the whole import, %lld rows in all (%.0f rows/s)\n",
                t1, static_cast<long long>(h1), h1 / t1, static_cast<long long>(total1), total1 / t1);
    std::printf("history tables copied in %.2f s: %.0f history rows/s\n", hs, h1 / hs);
    double allTables = 0;
    for (const auto& t : first.results()[0].tables) allTables += t.seconds;
    std::printf("other tables copied in %.2f s; extraction, upgrade of the DTS and commit %.2f s\n", allTables - hs,
                t1 - allTables);

    t0 = Clock::now();
    importdts::ImportRun second(s, memo, progress, opt);
    if (!second.run({b})) return false;
    const double t2 = seconds(t0);
    const std::int64_t h2 = historyRows(s) - h1;
    std::int64_t present = 0;
    for (const auto& t : second.results()[0].tables) present += t.present;
    std::printf("second archive of the month: %.2f s, %lld history rows, %lld national rows recognised as present\n", t2,
                static_cast<long long>(h2), static_cast<long long>(present));
    std::printf("second archive cost per history row vs first: %.2f\n", (t2 / h2) / (t1 / h1));

    // The first archive removed and imported again: the removal's deleted versions must not be
    // left for the next import to collect.
    t0 = Clock::now();
    importdts::removeRemessas(s, {a.filename().string()}, memo);
    const double tr = seconds(t0);
    t0 = Clock::now();
    importdts::ImportRun again(s, memo, progress, opt);
    if (!again.run({a})) return false;
    const double t3 = seconds(t0);
    std::printf("removal of the first archive: %.2f s (collection of the removed rows %s); import again: %.2f s, "
                "%.2f x the first import\n",
                tr, std::getenv("ZAVDTS_REMOVAL_COLLECT") && std::string(std::getenv("ZAVDTS_REMOVAL_COLLECT")) == "0" ? "off" : "on",
                t3, t3 / t1);
    if (!engineCopy) return true;

    // The engine's own copy of the same history rows, for reference.
    t0 = Clock::now();
    std::int64_t copied = 0;
    for (const char* t : kHistory) {
        const auto cols = db::listColumns(s.transaction(), t);
        std::string list, select;
        for (const auto& c : cols) {
            list += (list.empty() ? "" : ",") + c;
            const bool month = c.size() > 5 && c.compare(c.size() - 5, 5, "_CMPT") == 0;
            select += (select.empty() ? "" : ",") + (month ? std::string("'299912'") : c);
        }
        db::Statement st(s.transaction(), std::string("insert into ") + t + " (" + list + ") select " + select + " from " + t +
                                              " where " + cols[0] + " is not null or " + cols[0] + " is null");
        copied += st.execute();
    }
    s.commit();
    const double te = seconds(t0);
    std::printf("engine INSERT ... SELECT: %lld rows in %.2f s, %.0f rows/s\n", static_cast<long long>(copied), te, copied / te);
    std::printf("import / engine ratio: %.2f over the whole import, %.2f over the history tables' copy\n",
                (h1 / t1) / (copied / te), (h1 / hs) / (copied / te));
    return true;
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv,
                     "A generated month imported into a fresh database, embedded and through a server.");
    std::string server =
        args.text("--server", "HOST/PORT", "", "import through this server too (ZAVDTS_TEST_SERVER)");
    std::string serverDir =
        args.text("--server-dir", "DIR", "", "a folder the server may write (ZAVDTS_TEST_SERVER_DIR)");
    std::string serverPassword =
        args.text("--server-password", "P", "", "the server's SYSDBA password (ZAVDTS_TEST_SERVER_PASSWORD)");
    const int admissions = args.operand("ADMISSIONS", 5000, "admissions of the generated month");
    const int links = args.operand("LINKS", 20000, "rows of each national link table");
    args.done();
    if (server.empty()) server = envOr("ZAVDTS_TEST_SERVER", "");
    if (serverDir.empty()) serverDir = envOr("ZAVDTS_TEST_SERVER_DIR", "");
    if (serverPassword.empty()) serverPassword = envOr("ZAVDTS_TEST_SERVER_PASSWORD", "");
    const bench::WorkFolder work("import", "");
    const fs::path& dir = work.path();

    dtsgen::DtsOptions o;
    o.admissions = admissions;
    o.procedures = links / 4;
    o.procedureLinks = links;
    o.cids = links / 2;
    auto t0 = Clock::now();
    const fs::path a = dtsgen::writeDtsArchive(dir, o);
    o.kind = 'E';
    o.seed = 2;
    const fs::path b = dtsgen::writeDtsArchive(dir, o);
    std::printf("archives generated in %.1f s (%d admissions, %d rows per national link table)\n", seconds(t0),
                admissions, links);

    db::ConnectParams embedded;
    embedded.database = (dir / "bddts.fdb").string();
    bool ok = measure("embedded", embedded, a, b, true);
    std::printf("peak memory of the process so far: %.0f MB\n", peakMegabytes());

    if (ok && !server.empty() && !serverDir.empty()) {
        db::ConnectParams remote;
        const fs::path file = fs::path(serverDir) / ("bench-" + std::to_string(::getpid()) + ".fdb");
        remote.database = server + ":" + file.string();
        remote.password = serverPassword;
        ok = measure("through the server", remote, a, b, false);
        try {
            db::Connection::attach(remote).dropDatabase();
        } catch (const std::exception&) {
        }
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
