// Scale benchmark: a consolidated database grows month by month (generated archives of one
// manager imported through the real import) and, at chosen numbers of months loaded, every
// built report is prepared for the first month loaded — the same content each time — so its
// time should not change as months pile up. A fixed reference query timed at the same points
// shows how much the machine itself drifted.
//
//   bench_scale [--months N] [--admissions M] [--hospitals H] [--at 1,6,12,24] [--rounds R]
//               [--keep DIR] [--without INDEX]...
//
// Prints, per report, its preparation time at each point, the ratio last/first and the slope
// in milliseconds per month loaded; and each month's import time.
#include "../common/bench_definicoes.hpp"
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "importdts/import_run.hpp"
#include "release/ladder.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"
#include "shell/settings.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string monthAfter(const std::string& first, int k) {
    int y = std::stoi(first.substr(0, 4)), m = std::stoi(first.substr(4, 2)) + k;
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    char b[8];
    std::snprintf(b, sizeof b, "%04d%02d", y, m);
    return b;
}

struct Args {
    int months = 24, admissions = 2000, hospitals = 20, rounds = 5;
    std::vector<int> at = {1, 6, 12, 24};
    std::string keep;
    std::vector<std::string> without;  // indexes dropped first, to measure what they are worth
};

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", o.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (o == "--months") a.months = std::atoi(value().c_str());
        else if (o == "--admissions") a.admissions = std::atoi(value().c_str());
        else if (o == "--hospitals") a.hospitals = std::atoi(value().c_str());
        else if (o == "--rounds") a.rounds = std::max(1, std::atoi(value().c_str()));
        else if (o == "--keep") a.keep = value();
        else if (o == "--without") a.without.push_back(value());
        else if (o == "--at") {
            a.at.clear();
            std::stringstream ss(value());
            std::string part;
            while (std::getline(ss, part, ',')) a.at.push_back(std::atoi(part.c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: bench_scale [--months N] [--admissions M] [--hospitals H] [--at 1,6,12,24] "
                         "[--rounds R] [--keep DIR] [--without INDEX]...\n");
            std::exit(2);
        }
    }
    a.at.erase(std::remove_if(a.at.begin(), a.at.end(), [&](int n) { return n < 1 || n > a.months; }), a.at.end());
    if (a.at.empty() || a.at.back() != a.months) a.at.push_back(a.months);
    return a;
}

// Best of `rounds` runs of `f`, in seconds.
template <class F>
double best(int rounds, F&& f) {
    double b = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t = Clock::now();
        f();
        b = std::min(b, since(t));
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    const fs::path dir = args.keep.empty() ? fs::temp_directory_path() / ("zavdts-bench-scale-" + std::to_string(::getpid()))
                                           : fs::path(args.keep);
    fs::create_directories(dir / "in");
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    if (fs::exists(p.database)) fs::remove(p.database);
    {
        db::Session s(schema::createBaseDatabase(p));
        NullLineSink quiet;
        if (!release::runLadder(s, 100, quiet)) return 1;
        for (const auto& ix : args.without) s.exec("drop index " + ix);
    }
    db::Session s(p);
    NullLineSink memo;
    NullProgress progress;
    importdts::ImportOptions opt;
    opt.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);

    const std::string first = "201101";
    dtsgen::DtsOptions gen;
    gen.admissions = args.admissions;
    gen.hospitals = args.hospitals;
    gen.opmSuppliers = 6;  // material lines for the OPM reports
    const std::string gestor = dtsgen::managerCode(gen);

    std::vector<const reports::CatalogueEntry*> built;
    for (const auto& e : reports::catalogue())
        if (reports::findDefinition(e.code)) built.push_back(&e);

    // The mirror prints a page per admission: it is timed for one hospital so the default run
    // stays short; every other report for the whole month of the manager.
    std::string cnes, municipio;
    std::map<std::string, std::vector<double>> times;
    std::vector<double> reference;
    std::vector<double> importSeconds;

    for (const auto& ix : args.without) std::printf("without index %s\n", ix.c_str());
    std::printf("bench_scale: %d months of %d admissions, %d hospitals; reports prepared for %s at %d points, best of %d\n",
                args.months, args.admissions, args.hospitals, first.c_str(), static_cast<int>(args.at.size()),
                args.rounds);
    std::size_t next = 0;
    for (int m = 0; m < args.months; ++m) {
        gen.month = monthAfter(first, m);
        gen.seed = static_cast<std::uint64_t>(m + 1);
        const fs::path archive = dtsgen::writeDtsArchive(dir / "in", gen);
        const auto t = Clock::now();
        importdts::ImportRun run(s, memo, progress, opt);
        if (!run.run({archive})) {
            std::printf("import of %s failed: %s\n", archive.filename().c_str(), run.lastFailure().c_str());
            return 1;
        }
        importSeconds.push_back(since(t));
        fs::remove(archive);
        if (cnes.empty()) {
            auto rs = s.query("select first 1 ha_cnes, ha_mn_cod from tb_ha where ha_oe_gestor = :g order by ha_cnes",
                              {{"g", gestor}});
            if (rs.next()) {
                cnes = rs.text(0);
                municipio = rs.text(1);
            }
            rs.close();
            s.commit();
        }
        if (next >= args.at.size() || m + 1 != args.at[next]) continue;
        ++next;
        // The reference reads the same 5,570 municipalities a few times: its work never changes.
        reference.push_back(best(args.rounds, [&] {
            for (int k = 0; k < 10; ++k) {
                auto rs = s.query("select count(*), max(mun_nome) from tb_mun join tb_uf on mun_uf = uf_cod "
                                  "where mun_nome like '%A%'");
                rs.next();
                rs.close();
            }
            s.commit();
        }));
        for (const auto* e : built) {
            reports::RunContext ctx{s};
            ctx.selection.cmpt = first;
            ctx.selection.gestor = {gestor, true};
            // A hospital is chosen within its municipality, as the selection window chooses it
            // (a hospital alone leaves the selection at the manager's whole month).
            if (e->offers('A')) {
                ctx.selection.municipio = {municipio, true};
                ctx.selection.hospital = {cnes, true};
            }
            ctx.caption = e->hint;
            ctx.options = bench::opcoesDeBench(s, e->code, *reports::findDefinition(e->code), first);
            times[e->code].push_back(best(args.rounds, [&] {
                reports::runReport(e->code, ctx);
                s.commit();
            }));
        }
        std::printf("  %d months loaded (last import %.2f s)\n", m + 1, importSeconds.back());
        std::fflush(stdout);
    }

    std::printf("\n%-10s", "report");
    for (int n : args.at) std::printf(" %9s", (std::to_string(n) + " mo").c_str());
    std::printf(" %9s %12s\n", "last/1st", "ms/month");
    auto row = [&](const std::string& name, const std::vector<double>& v) {
        std::printf("%-10s", name.c_str());
        for (double x : v) std::printf(" %8.3fs", x);
        const double slope = args.at.back() > args.at.front()
                                 ? (v.back() - v.front()) * 1000.0 / (args.at.back() - args.at.front())
                                 : 0.0;
        std::printf(" %9.2f %12.3f\n", v.back() / v.front(), slope);
    };
    row("reference", reference);
    for (const auto* e : built) row(e->code, times[e->code]);
    const double refRatio = reference.back() / reference.front();
    std::printf("\nratio last/first divided by the reference's (%.2f):\n", refRatio);
    for (const auto* e : built)
        std::printf("  %-10s %.2f\n", e->code.c_str(), (times[e->code].back() / times[e->code].front()) / refRatio);
    std::printf("\nimport per month: first %.2f s, last %.2f s, ratio %.2f\n", importSeconds.front(),
                importSeconds.back(), importSeconds.back() / importSeconds.front());
    std::printf("database size: %.1f MB\n", static_cast<double>(fs::file_size(p.database)) / (1024.0 * 1024.0));
    if (args.keep.empty()) fs::remove_all(dir);
    return 0;
}
