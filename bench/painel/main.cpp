// Benchmark of the monthly panel's opening: a consolidated database of N months loaded through
// the real import (generated archives of a state and a municipal manager sharing CNES numbers,
// M admissions a month between them) and the panel's figures read for all managers, for one
// manager and for one hospital: the first read after the database is opened and the best of R
// more. A fixed reference query timed in the same run shows how busy the machine was.
//
//   bench_painel [--months 12] [--admissions 50000] [--hospitals 40] [--rounds 3] [--keep DIR]
//
// With --keep the database stays in DIR, and a later run with the same DIR and figures reads it
// again without importing. Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "painel/painel.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::bench;

namespace {

struct Options {
    int months = 12, admissions = 50000, hospitals = 40, rounds = 3;
    std::string keep;
};

Options parse(int argc, char** argv) {
    Args args(argc, argv,
              "The monthly panel's opening on a database of N months loaded through the real import.");
    Options a;
    a.months = args.integer("--months", a.months, "months loaded");
    a.admissions =
        args.integer("--admissions", a.admissions, "admissions a month, the two managers together");
    a.hospitals = args.integer("--hospitals", a.hospitals, "hospitals");
    a.rounds =
        std::max(1, args.integer("--rounds", a.rounds, "rounds after the first read, the best one counts"));
    a.keep = args.text("--keep", "DIR", "", "keep the database in DIR and read it again on a later run");
    args.done();
    return a;
}

int run(int argc, char** argv) {
    const Options args = parse(argc, argv);
    const WorkFolder work("painel", args.keep);
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    // Kept from an earlier run with the same figures: read it again as it is.
    const fs::path marca = dir / ("meses-" + std::to_string(args.months) + "-" + std::to_string(args.admissions) + "-" +
                                  std::to_string(args.hospitals));
    const bool reuse = fs::exists(p.database) && fs::exists(marca);
    const std::string first = "201101";
    std::vector<std::string> months;
    for (int m = 0; m < args.months; ++m) months.push_back(monthAfter(first, m));

    std::printf("bench_painel: %d months of %d admissions (state and municipal manager sharing CNES), %d hospitals\n",
                args.months, args.admissions, args.hospitals);
    if (!reuse) {
        createDatabase(p);
        db::Session s(p);
        loadTwoManagerMonths(s, dir, months, args.admissions, args.hospitals);
        if (!args.keep.empty()) std::fclose(std::fopen(marca.c_str(), "w"));
    } else {
        std::printf("reading the database kept in %s\n", dir.c_str());
    }

    db::Session s(p);
    std::string gestor, cnes, mun;
    {
        auto rs = s.query("select first 1 ah_oe_gestor, ah_cnes, ah_mun_hosp from tb_haih where ah_cmpt = :c and "
                          "ah_oe_gestor starting with 'M' order by ah_cnes",
                          {{"c", months.back()}});
        if (rs.next()) gestor = rs.text(0), cnes = rs.text(1), mun = rs.text(2);
        rs.close();
        s.commit();
    }
    auto refQuery = [&] {
        for (int k = 0; k < 10; ++k) {
            auto rs = s.query("select count(*), max(mun_nome) from tb_mun join tb_uf on mun_uf = uf_cod where mun_nome like '%A%'");
            rs.next();
        }
        s.commit();
    };
    struct Case {
        const char* name;
        reports::Selection sel;
    };
    reports::Selection todos, umGestor, umHospital;
    umGestor.gestor = {gestor, true};
    umHospital = umGestor;
    umHospital.municipio = {mun, true};
    umHospital.hospital = {cnes, true};
    const Case cases[] = {{"all managers", todos}, {"one manager", umGestor}, {"one hospital", umHospital}};

    double ref = 1e30;
    for (int r = 0; r < args.rounds; ++r) {
        const auto t = Clock::now();
        refQuery();
        ref = std::min(ref, since(t));
    }
    std::printf("\nreference query: %.3f s (best of %d)\n", ref, args.rounds);
    std::printf("%-14s %10s %10s %8s %8s %10s\n", "panel of", "first", "best", "months", "AIHs", "target");
    for (const auto& c : cases) {
        auto t = Clock::now();
        painel::Painel first = painel::lePainel(s, c.sel);
        const double cold = since(t);
        double best = 1e30;
        for (int r = 0; r < args.rounds; ++r) {
            t = Clock::now();
            first = painel::lePainel(s, c.sel);
            best = std::min(best, since(t));
        }
        std::int64_t aihs = 0;
        for (const auto& m : first.meses) aihs += m.aprovadas + m.rejeitadas;
        std::printf("%-14s %9.3fs %9.3fs %8zu %8lld %10s\n", c.name, cold, best, first.meses.size(),
                    static_cast<long long>(aihs), std::max(cold, best) < 2.0 ? "< 2 s" : "OVER 2 s");
        std::fflush(stdout);
    }
    std::printf("database size: %.1f MB\n", static_cast<double>(fs::file_size(p.database)) / (1024.0 * 1024.0));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
