// Scale benchmark: a consolidated database grows month by month (generated archives of one
// manager imported through the real import) and, at chosen numbers of months loaded, every
// built report is prepared for the first month loaded — the same content each time — so its
// time should not change as months pile up. A fixed reference query timed at the same points
// shows how much the machine itself drifted.
//
//   bench_scale [--months N] [--admissions M] [--hospitals H] [--at 1,6,12,24] [--rounds R]
//               [--keep DIR] [--without INDEX]... [--plans CODE]... [--only CODE]...
//
// Prints, per report, its preparation time at each point (by the wall clock, then by processor
// time, which a machine shared with other work disturbs much less), the ratio last/first and the
// slope in milliseconds per month loaded; and each month's import time. --plans prints the
// statements of a report with the plans the engine chose, with every month loaded.
#include "bench_definicoes.hpp"
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "db/statement.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::bench;

namespace {

struct Options {
    int months = 24, admissions = 2000, hospitals = 20, rounds = 5;
    std::vector<int> at = {1, 6, 12, 24};
    std::string keep;
    std::vector<std::string> without;  // indexes dropped first, to measure what they are worth
    std::vector<std::string> plans;    // reports whose statements and plans are printed at the end
    std::vector<std::string> only;     // reports timed (all built ones when empty)
};

Options parse(int argc, char** argv) {
    Args args(argc, argv, "Report times as months pile up in one database.");
    Options a;
    a.months = args.integer("--months", a.months, "months loaded");
    a.admissions = args.integer("--admissions", a.admissions, "admissions a month");
    a.hospitals = args.integer("--hospitals", a.hospitals, "hospitals");
    a.at = args.integers("--at", a.at, "months loaded at which the reports are timed; the last month always");
    a.rounds = std::max(1, args.integer("--rounds", a.rounds, "rounds at each point, the best one counts"));
    a.keep = args.text("--keep", "DIR", "", "keep the database in DIR");
    a.without = args.repeated("--without", "INDEX", "drop this index first");
    a.plans = args.repeated("--plans", "CODE", "print this report's statements and plans at the end");
    a.only = args.repeated("--only", "CODE", "time only this report");
    args.done();
    a.at.erase(std::remove_if(a.at.begin(), a.at.end(), [&](int n) { return n < 1 || n > a.months; }), a.at.end());
    if (a.at.empty() || a.at.back() != a.months) a.at.push_back(a.months);
    return a;
}

// Prints each statement prepared while it is in scope, with the plan the engine chose.
struct PlanPrinter : db::PrepareObserver {
    void prepared(const std::string& sql, const std::string& plan) override {
        std::printf("--- %s\n%s\n", sql.c_str(), plan.c_str());
    }
};

// Best of `rounds` runs of `f`, wall clock and processor time apart.
template <class F>
Elapsed best(int rounds, F&& f) {
    Elapsed b;
    for (int r = 0; r < rounds; ++r) b.best(measure(f));
    return b;
}

int run(int argc, char** argv) {
    const Options args = parse(argc, argv);
    const WorkFolder work("scale", args.keep);
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    createDatabase(p);
    if (!args.without.empty()) {
        db::Session s(p);
        for (const auto& ix : args.without) s.exec("drop index " + ix);
        s.commit();
    }
    db::Session s(p);

    const std::string first = "201101";
    dtsgen::DtsOptions gen;
    gen.admissions = args.admissions;
    gen.hospitals = args.hospitals;
    gen.opmSuppliers = 6;  // material lines for the OPM reports
    const std::string gestor = dtsgen::managerCode(gen);

    std::vector<const reports::CatalogueEntry*> built;
    for (const auto& e : reports::catalogue())
        if (reports::findDefinition(e.code) &&
            (args.only.empty() || std::find(args.only.begin(), args.only.end(), e.code) != args.only.end()))
            built.push_back(&e);

    // The mirror prints a page per admission: it is timed for one hospital so the default run
    // stays short; every other report for the whole month of the manager.
    std::string cnes, municipio;
    std::map<std::string, std::vector<Elapsed>> times;
    std::vector<Elapsed> reference;
    std::vector<double> importSeconds;

    for (const auto& ix : args.without) std::printf("without index %s\n", ix.c_str());
    std::printf("bench_scale: %d months of %d admissions, %d hospitals; reports prepared for %s at %d points, best of %d\n",
                args.months, args.admissions, args.hospitals, first.c_str(), static_cast<int>(args.at.size()),
                args.rounds);
    std::size_t next = 0;
    for (int m = 0; m < args.months; ++m) {
        gen.month = monthAfter(first, m);
        gen.seed = static_cast<std::uint64_t>(m + 1);
        importSeconds.push_back(importArchives(s, {dtsgen::writeDtsArchive(dir / "in", gen)}));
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

    // Wall clock first, then processor time (the engine runs in this process): the second
    // moves much less when other work shares the machine.
    for (const bool cpu : {false, true}) {
        auto of = [cpu](const Elapsed& e) { return cpu ? e.cpu : e.wall; };
        std::printf("\n%s\n%-10s", cpu ? "processor time" : "wall clock", "report");
        for (int n : args.at) std::printf(" %9s", (std::to_string(n) + " mo").c_str());
        std::printf(" %9s %12s %9s\n", "last/1st", "ms/month", "/ref");
        const double refRatio = of(reference.back()) / of(reference.front());
        auto row = [&](const std::string& name, const std::vector<Elapsed>& v) {
            std::printf("%-10s", name.c_str());
            for (const Elapsed& x : v) std::printf(" %8.3fs", of(x));
            const double slope = args.at.back() > args.at.front()
                                     ? (of(v.back()) - of(v.front())) * 1000.0 / (args.at.back() - args.at.front())
                                     : 0.0;
            const double ratio = of(v.back()) / of(v.front());
            std::printf(" %9.2f %12.3f %9.2f\n", ratio, slope, ratio / refRatio);
        };
        row("reference", reference);
        for (const auto* e : built) row(e->code, times[e->code]);
    }
    for (const auto& code : args.plans) {
        const auto* e = reports::findReport(code);
        if (!e) continue;
        std::printf("\nstatements of %s with %d months loaded:\n", code.c_str(), args.months);
        reports::RunContext ctx{s};
        ctx.selection.cmpt = first;
        ctx.selection.gestor = {gestor, true};
        if (e->offers('A')) {
            ctx.selection.municipio = {municipio, true};
            ctx.selection.hospital = {cnes, true};
        }
        ctx.caption = e->hint;
        ctx.options = opcoesDeBench(s, code, *reports::findDefinition(code), first);
        PlanPrinter printer;
        reports::runReport(code, ctx);
        s.commit();
    }
    std::printf("\nimport per month: first %.2f s, last %.2f s, ratio %.2f\n", importSeconds.front(),
                importSeconds.back(), importSeconds.back() / importSeconds.front());
    std::printf("database size: %.1f MB\n", static_cast<double>(fs::file_size(p.database)) / (1024.0 * 1024.0));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
