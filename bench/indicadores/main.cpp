// Benchmark of the indicators: a consolidated database of N months loaded through the real import
// (generated archives of a state and a municipal manager sharing CNES numbers, M admissions a
// month between them), then, best of R rounds and alternating:
//   - the statements alone: the indicators' own statements, fetched to the end with every column
//     read, nothing computed;
//   - the core: the indicators read and computed (bands and marks included) in this process;
//   - zavdts-cli indicadores end to end, a process of its own, writing the workbook and the PDF.
// Each by processor time (the embedded engine works inside the process, so it counts) and wall
// time, with the ratios to the statements alone, and this process's peak memory after the core
// rounds against its peak before them.
//
//   bench_indicadores [--months 24] [--admissions 50000] [--hospitals 40] [--rounds 3] [--keep DIR]
//
// With --keep the database stays in DIR, and a later run with the same DIR and figures reads it
// again without importing. Prints figures; it is not a test.
#include "access/users.hpp"
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "indicadores/indicadores.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::bench;

namespace {

struct Options {
    int months = 24, admissions = 50000, hospitals = 40, rounds = 3;
    std::string keep;
};

Options parse(int argc, char** argv) {
    Args args(argc, argv, "The indicators of every month loaded: the statements alone, the core and zavdts-cli.");
    Options a;
    a.months = args.integer("--months", a.months, "months loaded");
    a.admissions = args.integer("--admissions", a.admissions, "admissions a month, the two managers together");
    a.hospitals = args.integer("--hospitals", a.hospitals, "hospitals");
    a.rounds = std::max(1, args.integer("--rounds", a.rounds, "rounds, the best one counts"));
    a.keep = args.text("--keep", "DIR", "", "keep the database in DIR and read it again on a later run");
    args.done();
    return a;
}

int run(int argc, char** argv) {
    const Options args = parse(argc, argv);
    const WorkFolder work("indicadores", args.keep);
    const fs::path& dir = work.path();
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    const fs::path marca = dir / ("meses-" + std::to_string(args.months) + "-" + std::to_string(args.admissions) + "-" +
                                  std::to_string(args.hospitals));
    const bool reuse = fs::exists(p.database) && fs::exists(marca);
    std::vector<std::string> months;
    for (int m = 0; m < args.months; ++m) months.push_back(monthAfter("201101", m));

    std::printf("bench_indicadores: %d months of %d admissions (state and municipal manager sharing CNES), %d hospitals\n",
                args.months, args.admissions, args.hospitals);
    if (!reuse) {
        createDatabase(p);
        db::Session s(p);
        loadTwoManagerMonths(s, dir, months, args.admissions, args.hospitals);
        access::createAdministrator(s, access::kAppName, "admin", "bench");
        s.commit();
        if (!args.keep.empty()) std::ofstream(marca) << "\n";
    } else {
        std::printf("reading the database kept in %s\n", dir.c_str());
    }
    std::ofstream(dir / "admin.pw") << "bench\n";

    db::Session s(p);
    const reports::Selection todos;
    const indicadores::Consultas sql = indicadores::consultas(todos);
    std::int64_t linhas = 0;
    auto statementsAlone = [&] {
        linhas = 0;
        for (const std::string* q : {&sql.aihs, &sql.permanencia, &sql.valores, &sql.residentes}) {
            auto rs = s.query(*q, sql.params);
            const int n = rs.columnCount();
            std::size_t bytes = 0;
            while (rs.next()) {
                ++linhas;
                for (int c = 0; c < n; ++c)
                    if (!rs.isNull(c)) bytes += rs.text(c).size();
            }
            rs.close();
            if (bytes == 0 && linhas > 0) fail("no column read");
        }
        s.commit();
    };
    indicadores::Indicadores ultimo;
    auto core = [&] { ultimo = indicadores::leIndicadores(s, todos); };
    const auto cli = programBeside("zavdts-cli");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", (dir / "admin.pw").string()}, {"ZAVDTS_HOME", dir.string()}};
    auto cliArgs = [&](const char* out) {
        return std::vector<std::string>{"--db", p.database, "indicadores", "--out", (dir / out).string()};
    };

    statementsAlone();  // warms the cache
    const long picoAntes = peakKb();
    Elapsed alone, nucleo, xlsx, pdf;
    for (int r = 0; r < args.rounds; ++r) {
        const Elapsed a = measure(statementsAlone);
        const Elapsed c = measure(core);
        const Elapsed x = runProcess(cli, cliArgs("indicadores.xlsx"), env);
        const Elapsed d = runProcess(cli, cliArgs("indicadores.pdf"), env);
        std::printf("round %d: statements %.2f s (cpu %.2f); core %.2f s (cpu %.2f); cli xlsx %.2f s (cpu %.2f); "
                    "cli pdf %.2f s (cpu %.2f)\n",
                    r + 1, a.wall, a.cpu, c.wall, c.cpu, x.wall, x.cpu, d.wall, d.cpu);
        std::fflush(stdout);
        alone.best(a);
        nucleo.best(c);
        xlsx.best(x);
        pdf.best(d);
    }
    const long picoDepois = peakKb();
    std::size_t figuras = 0;
    for (const auto& serie : ultimo.series) figuras += serie.figuras.size();
    std::printf("\nmonths %zu, units x indicators %zu, figures %zu (spreadsheet rows), grouped rows fetched %lld\n",
                ultimo.meses.size(), ultimo.series.size(), figuras, static_cast<long long>(linhas));
    std::printf("workbook %.1f MB, PDF %.1f MB\n", static_cast<double>(fs::file_size(dir / "indicadores.xlsx")) / 1e6,
                static_cast<double>(fs::file_size(dir / "indicadores.pdf")) / 1e6);
    std::printf("best of %d                 wall      cpu    ratio wall / cpu to the statements\n", args.rounds);
    std::printf("statements alone      %7.2f s %7.2f s\n", alone.wall, alone.cpu);
    std::printf("core (in process)     %7.2f s %7.2f s    %.2f / %.2f (target cpu <= 1.50)\n", nucleo.wall, nucleo.cpu,
                nucleo.wall / alone.wall, nucleo.cpu / alone.cpu);
    std::printf("zavdts-cli .xlsx      %7.2f s %7.2f s    %.2f / %.2f\n", xlsx.wall, xlsx.cpu, xlsx.wall / alone.wall,
                xlsx.cpu / alone.cpu);
    std::printf("zavdts-cli .pdf       %7.2f s %7.2f s    %.2f / %.2f\n", pdf.wall, pdf.cpu, pdf.wall / alone.wall,
                pdf.cpu / alone.cpu);
    std::printf("peak memory of this process: %ld KB before the rounds, %ld KB after %d core rounds\n", picoAntes,
                picoDepois, args.rounds);
    std::printf("database size: %.1f MB\n", static_cast<double>(fs::file_size(p.database)) / (1024.0 * 1024.0));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
