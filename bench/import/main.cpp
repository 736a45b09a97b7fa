// Import benchmark: a generated month imported into a fresh consolidated database, embedded and,
// when a server is named, through that server. Prints history rows per second (over the whole
// import and over the history tables' copy), the engine's own INSERT ... SELECT rate for the
// same rows and their ratio, what a second archive of the same month costs next to its
// admission rows, and the process's peak memory.
//
//   bench_import [ADMISSIONS [LINKS]] [--server HOST/PORT --server-dir DIR --server-password P]
//
// With --end-to-end the import is measured as a user runs it: `zavdts-cli import` as a process of
// its own (start, log-on, extraction, copy, commit, end) into a fresh database each round, against
// the engine copying the same history rows alone (INSERT ... SELECT inside one database, the
// month rewritten), processor time, best of --rounds; through the server, rows per second by the
// wall clock (the server's own processor time is not this process's).
//
// The server options default to ZAVDTS_TEST_SERVER, ZAVDTS_TEST_SERVER_DIR and
// ZAVDTS_TEST_SERVER_PASSWORD (scripts/test-server.sh starts a private server and sets them).
#include "access/users.hpp"
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "importdts/import_run.hpp"
#include "importdts/removal.hpp"
#include "shell/settings.hpp"

#include <algorithm>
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

// The engine copying the month's history rows by itself: one INSERT ... SELECT per history
// table inside the database, the competência rewritten so the copies are new rows; committed.
// The rows copied.
std::int64_t engineCopy(db::Session& s) {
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
    return copied;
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
bool measure(const char* label, const db::ConnectParams& p, const fs::path& a, const fs::path& b, bool withEngineCopy) {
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
    if (!withEngineCopy) return true;

    // The engine's own copy of the same history rows, for reference.
    t0 = Clock::now();
    const std::int64_t copied = engineCopy(s);
    const double te = seconds(t0);
    std::printf("engine INSERT ... SELECT: %lld rows in %.2f s, %.0f rows/s\n", static_cast<long long>(copied), te, copied / te);
    std::printf("import / engine ratio: %.2f over the whole import, %.2f over the history tables' copy\n",
                (h1 / t1) / (copied / te), (h1 / hs) / (copied / te));
    return true;
}


// The end-to-end mode: the CLI importing the archive as a process, against the engine copying the
// same rows alone.
struct EndToEnd {
    int rounds = 3;
    fs::path archive;
    fs::path dir;
    std::string server, serverDir, serverPassword;
};

// A fresh database for a round: the template copied (schema and administrator made once).
void freshCopy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::copy_file(from, to);
}

int endToEnd(const EndToEnd& e) {
    const auto cli = bench::programBeside("zavdts-cli");
    const fs::path pw = e.dir / "admin.pw";
    std::ofstream(pw) << "bench\n";
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pw.string()}, {"ZAVDTS_HOME", e.dir.string()}};

    // The template: the current schema and the application's administrator.
    auto makeTemplate = [&](const db::ConnectParams& p) {
        bench::createDatabase(p);
        db::Session s(p);
        access::createAdministrator(s, access::kAppName, "admin", "bench");
        s.commit();
    };
    db::ConnectParams tp;
    tp.database = (e.dir / "template-BDDTS.FDB").string();
    if (!fs::exists(tp.database)) makeTemplate(tp);

    std::printf("archive %s (%.1f MB); load average %s\n", e.archive.filename().c_str(),
                static_cast<double>(fs::file_size(e.archive)) / 1e6, bench::loadAverage().c_str());
    db::ConnectParams p;
    p.database = (e.dir / "round-BDDTS.FDB").string();
    bench::Elapsed bestCli, bestEngine;
    std::int64_t rows = 0, copied = 0;
    for (int r = 0; r < e.rounds; ++r) {
        freshCopy(tp.database, p.database);
        const auto c = bench::runProcess(cli, {"--db", p.database, "--quiet", "import", e.archive.string()}, env);
        db::Session s(p);
        rows = historyRows(s);
        const auto g = bench::measure([&] { copied = engineCopy(s); });
        std::printf("round %d: zavdts-cli import %.2f s (cpu %.2f s), %lld history rows; engine INSERT ... SELECT "
                    "%.2f s (cpu %.2f s), %lld rows; load %s\n",
                    r + 1, c.wall, c.cpu, static_cast<long long>(rows), g.wall, g.cpu, static_cast<long long>(copied),
                    bench::loadAverage().c_str());
        if (copied != rows) bench::fail("the engine copied another number of rows than the import wrote");
        bestCli.best(c);
        bestEngine.best(g);
    }
    std::printf("best of %d                   wall      cpu   history rows/s (cpu)\n", e.rounds);
    std::printf("engine INSERT ... SELECT %7.2f s %7.2f s   %.0f\n", bestEngine.wall, bestEngine.cpu, rows / bestEngine.cpu);
    std::printf("zavdts-cli import        %7.2f s %7.2f s   %.0f\n", bestCli.wall, bestCli.cpu, rows / bestCli.cpu);
    std::printf("import / engine (rows per processor second): %.2f (target >= 0.75); by the wall clock %.2f\n",
                bestEngine.cpu / bestCli.cpu, bestEngine.wall / bestCli.wall);

    if (!e.server.empty() && !e.serverDir.empty()) {
        // Through the server: the template made there once, copied in the server's folder for
        // each round (the bench runs beside the server).
        const fs::path stem = fs::path(e.serverDir) / ("bench-" + std::to_string(::getpid()));
        const fs::path tfile = stem.string() + "-template-BDDTS.FDB", rfile = stem.string() + "-round-BDDTS.FDB";
        db::ConnectParams rt;
        rt.database = e.server + ":" + tfile.string();
        rt.password = e.serverPassword;
        const fs::path dbpw = e.dir / "server.pw";
        std::ofstream(dbpw) << e.serverPassword << "\n";
        bench::Elapsed best;
        try {
            makeTemplate(rt);
            for (int r = 0; r < e.rounds; ++r) {
                freshCopy(tfile, rfile);
                const auto c = bench::runProcess(cli, {"--db", e.server + ":" + rfile.string(), "--db-user", "SYSDBA",
                                                       "--db-password-file", dbpw.string(), "--quiet", "import",
                                                       e.archive.string()},
                                                 env);
                std::printf("through the server, round %d: %.2f s (cpu of the CLI %.2f s), %.0f history rows/s; load %s\n",
                            r + 1, c.wall, c.cpu, rows / c.wall, bench::loadAverage().c_str());
                best.best(c);
            }
        } catch (...) {
            std::error_code ec;
            fs::remove(tfile, ec);
            fs::remove(rfile, ec);
            throw;
        }
        std::error_code ec;
        fs::remove(tfile, ec);
        fs::remove(rfile, ec);
        std::printf("through the server, best of %d: %.2f s, %.0f history rows/s by the wall clock (target >= 20000)\n",
                    e.rounds, best.wall, rows / best.wall);
    }
    return 0;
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
    const bool endToEndMode = args.flag("--end-to-end", "zavdts-cli import as a process against the engine's own copy");
    const int rounds = args.integer("--rounds", 3, "end to end: rounds, the best kept");
    const int hospitals = args.integer("--hospitals", 0, "end to end: hospitals of the generated month (0: one per 400 admissions)");
    const std::string archive = args.text("--archive", "FILE.DTS", "", "end to end: this archive instead of a generated one");
    const std::string keep = args.text("--keep", "DIR", "", "end to end: work in DIR, keeping the archive and the template for the next run");
    const int admissions = args.operand("ADMISSIONS", 5000, "admissions of the generated month");
    const int links = args.operand("LINKS", 20000, "rows of each national link table");
    args.done();
    if (endToEndMode) {
        EndToEnd e;
        e.rounds = std::max(rounds, 1);
        e.server = server.empty() ? envOr("ZAVDTS_TEST_SERVER", "") : server;
        e.serverDir = serverDir.empty() ? envOr("ZAVDTS_TEST_SERVER_DIR", "") : serverDir;
        e.serverPassword = serverPassword.empty() ? envOr("ZAVDTS_TEST_SERVER_PASSWORD", "") : serverPassword;
        const bench::WorkFolder work("import-e2e", keep);
        e.dir = work.path();
        if (!archive.empty()) {
            e.archive = fs::absolute(archive);
        } else {
            // The generated month, made by dtsgen's own code once per folder and figures.
            dtsgen::DtsOptions o;
            o.admissions = admissions;
            o.hospitals = hospitals > 0 ? hospitals : std::max(1, admissions / 400);
            o.procedures = links / 4;
            o.procedureLinks = links;
            o.cids = links / 2;
            const fs::path in = e.dir / "in" / (std::to_string(admissions) + "-" + std::to_string(o.hospitals) + "-" +
                                                std::to_string(links));
            e.archive = in / dtsgen::defaultArchiveName(o);
            if (!fs::exists(e.archive)) {
                fs::create_directories(in);
                const auto t0 = Clock::now();
                e.archive = dtsgen::writeDtsArchive(in, o);
                std::printf("archive generated in %.1f s (%d admissions, %d hospitals)\n", seconds(t0), admissions,
                            o.hospitals);
            }
        }
        if (!fs::exists(e.archive)) bench::fail("no archive " + e.archive.string());
        return endToEnd(e);
    }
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
