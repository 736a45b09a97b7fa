// Stations on a server: the month of a state with many municipal managers (many small archives,
// a few large ones, all of one month) imported by several stations at once through a Firebird
// server, against the same archives imported one after the other by one station into another
// fresh database. Prints both times, history rows per second, how often a station waited for
// another's import, and whether every table ends with the same number of rows in both.
//
//   bench_stations [--archives N] [--large N] [--stations N] [--small-admissions N]
//                  [--large-admissions N] [--server HOST/PORT --server-dir DIR --server-password P]
//
// The server options default to ZAVDTS_TEST_SERVER, ZAVDTS_TEST_SERVER_DIR and
// ZAVDTS_TEST_SERVER_PASSWORD (scripts/test-server.sh starts a private server and sets them).
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "importdts/import_run.hpp"
#include "shell/settings.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;

namespace {

const char* envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Rows of every table of the database.
std::map<std::string, std::int64_t> tableCounts(const db::ConnectParams& p) {
    db::Session s(p);
    std::map<std::string, std::int64_t> counts;
    for (const auto& t : db::listUserTables(s.transaction())) {
        auto rs = s.query("select count(*) from " + t);
        counts[t] = rs.next() ? rs.integer(0) : -1;
    }
    s.commit();
    return counts;
}

std::int64_t historyRows(const std::map<std::string, std::int64_t>& counts) {
    std::int64_t n = 0;
    for (const char* t : {"TB_HAIH", "TB_HPA", "TB_HERR", "TB_HADV", "TB_HLA", "TB_HOPM", "TB_HRC", "TB_HVPRV",
                          "TB_HAIH_UL", "TB_HAIH_MSG"})
        if (auto it = counts.find(t); it != counts.end()) n += it->second;
    return n;
}

class CountingSink : public LineSink {
public:
    void line(const std::string& text) override {
        if (text.find("Aguardando o fim de outra importação") != std::string::npos) ++waits;
    }
    std::atomic<int> waits{0};
};

importdts::ImportOptions importOptions() {
    importdts::ImportOptions o;
    o.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
    return o;
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv, "Many archives of one month imported by several stations at once through a server, "
                                 "against one station importing them in turn.");
    std::string server = args.text("--server", "HOST/PORT", "", "the server (ZAVDTS_TEST_SERVER)");
    std::string serverDir = args.text("--server-dir", "DIR", "", "a folder the server may write (ZAVDTS_TEST_SERVER_DIR)");
    std::string serverPassword =
        args.text("--server-password", "P", "", "the server's SYSDBA password (ZAVDTS_TEST_SERVER_PASSWORD)");
    const int archives = args.integer("--archives", 300, "archives of the month, one municipal manager each");
    const int large = args.integer("--large", 4, "how many of them are large");
    const int stations = args.integer("--stations", 4, "stations importing at once");
    const int small = args.integer("--small-admissions", 15, "admissions of a small archive");
    const int big = args.integer("--large-admissions", 4000, "admissions of a large archive");
    const std::string keep = args.text("--keep", "DIR", "", "keep the archives in this folder");
    args.done();
    if (server.empty()) server = envOr("ZAVDTS_TEST_SERVER", "");
    if (serverDir.empty()) serverDir = envOr("ZAVDTS_TEST_SERVER_DIR", "");
    if (serverPassword.empty()) serverPassword = envOr("ZAVDTS_TEST_SERVER_PASSWORD", "");
    if (server.empty() || serverDir.empty()) {
        std::fprintf(stderr, "bench_stations: name a server (--server, --server-dir, --server-password)\n");
        return 2;
    }
    if (archives < 1 || archives > 999 || stations < 1 || large < 0 || large > archives) {
        std::fprintf(stderr, "bench_stations: --archives from 1 to 999, --stations positive, --large at most --archives\n");
        return 2;
    }
    const bench::WorkFolder work("stations", keep);

    auto t0 = bench::Clock::now();
    std::vector<fs::path> files;
    for (int i = 0; i < archives; ++i) {
        dtsgen::DtsOptions o;
        o.month = "201202";
        o.municipality = std::to_string(350000 + 10 * (i + 1));
        o.seed = static_cast<std::uint64_t>(i + 1);
        // The large ones are spread over the list, as the managers' files come.
        const bool isLarge = large > 0 && i % (archives / large) == 0 && i / (archives / large) < large;
        o.admissions = isLarge ? big : small;
        o.hospitals = isLarge ? 20 : 2;
        files.push_back(dtsgen::writeDtsArchive(work.path(), o));
    }
    std::printf("%d archives of 201202 generated in %.1f s (%d large of %d admissions, the rest of %d)\n", archives,
                bench::since(t0), large, big, small);

    auto database = [&](const char* name) {
        db::ConnectParams p;
        p.database = server + ":" + (fs::path(serverDir) / (std::string("bench-") + name + "-" +
                                                             std::to_string(::getpid()) + ".fdb")).string();
        p.password = serverPassword;
        bench::createDatabase(p);
        return p;
    };
    auto drop = [](const db::ConnectParams& p) {
        try {
            db::Connection::attach(p).dropDatabase();
        } catch (const std::exception&) {
        }
    };

    // One station, one archive after the other.
    const db::ConnectParams alone = database("sequencial");
    t0 = bench::Clock::now();
    {
        db::Session s(alone);
        CountingSink memo;
        NullProgress progress;
        importdts::ImportRun r(s, memo, progress, importOptions());
        if (!r.run(files) || !r.allLoaded()) {
            std::printf("sequential import failed: %s\n", r.lastFailure().c_str());
            drop(alone);
            return 1;
        }
    }
    const double sequential = bench::since(t0);
    const auto aloneCounts = tableCounts(alone);
    const std::int64_t rows = historyRows(aloneCounts);
    std::printf("one station: %.1f s, %lld history rows, %.0f rows/s\n", sequential, static_cast<long long>(rows),
                rows / sequential);

    // The stations at once, each with its share of the archives, one import run per archive as
    // a secretariat's stations would start them.
    const db::ConnectParams shared = database("estacoes");
    CountingSink memo;
    std::mutex m;
    std::vector<std::string> failures;
    t0 = bench::Clock::now();
    std::vector<std::thread> threads;
    for (int k = 0; k < stations; ++k)
        threads.emplace_back([&, k] {
            try {
                db::Session s(shared);
                NullProgress progress;
                for (std::size_t i = static_cast<std::size_t>(k); i < files.size(); i += static_cast<std::size_t>(stations)) {
                    importdts::ImportRun r(s, memo, progress, importOptions());
                    if (!r.run({files[i]}) || !r.allLoaded()) {
                        std::lock_guard lock(m);
                        failures.push_back(files[i].filename().string() + ": " + r.lastFailure());
                    }
                }
            } catch (const std::exception& e) {
                std::lock_guard lock(m);
                failures.push_back(e.what());
            }
        });
    for (auto& t : threads) t.join();
    const double together = bench::since(t0);
    const auto sharedCounts = tableCounts(shared);
    std::printf("%d stations at once: %.1f s, %.0f rows/s, %.2f x the one station's time; %d waits for another "
                "station's import\n",
                stations, together, historyRows(sharedCounts) / together, together / sequential, memo.waits.load());
    for (const auto& f : failures) std::printf("failure: %s\n", f.c_str());

    int differ = 0;
    for (const auto& [table, n] : aloneCounts) {
        const auto it = sharedCounts.find(table);
        const std::int64_t other = it == sharedCounts.end() ? -1 : it->second;
        if (other != n) {
            ++differ;
            std::printf("rows differ: %s %lld (one station) vs %lld (stations)\n", table.c_str(), static_cast<long long>(n),
                        static_cast<long long>(other));
        }
    }
    std::printf("tables with the same number of rows in both databases: %zu of %zu%s\n", aloneCounts.size() - differ,
                aloneCounts.size(), differ == 0 ? " (all)" : "");
    drop(alone);
    drop(shared);
    return differ == 0 && failures.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
