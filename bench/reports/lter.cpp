// Benchmark of the production reports by executor and credit receiver on a generated month
// imported through the real import: each report prepared for the whole month against its
// statement alone (run over the same month, fetched to the end, every column read), alternating,
// best of several rounds, and the peak memory. The figures to compare are the ratios.
//
//   bench_reports_lter [--admissions N] [--rounds R] [--keep DIR]
//
// Prints figures; it is not a test.
#include "db/session.hpp"
#include "db/statement.hpp"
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
#include <string>
#include <sys/resource.h>
#include <unistd.h>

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

std::vector<std::string> tabelas(const std::string& lista) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < lista.size()) {
        auto comma = lista.find(',', from);
        if (comma == std::string::npos) comma = lista.size();
        const std::string t = reports::trim(lista.substr(from, comma - from));
        if (!t.empty()) out.push_back(t);
        from = comma + 1;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    int admissions = 50000, rounds = 3;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "--admissions" && i + 1 < argc) admissions = std::atoi(argv[++i]);
        else if (o == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (o == "--keep" && i + 1 < argc) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_reports_lter [--admissions N] [--rounds R] [--keep DIR]\n");
            return 2;
        }
    }
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("zavdts-bench-lter-" + std::to_string(::getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir / "in");
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = 50;
    const std::string marca = (dir / ("admissions-" + std::to_string(admissions))).string();
    if (!fs::exists(marca)) {
        if (fs::exists(p.database)) fs::remove(p.database);
        std::printf("importing a generated month of %d admissions...\n", admissions);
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

    std::printf("%-7s %8s %8s %10s %10s %7s %8s\n", "report", "rows", "pages", "statement", "report", "ratio", "peak MB");
    for (const char* code : {"LTER14", "LTER15", "LTER16", "LTER17", "LTER18", "LTER19", "LTER20", "LTER21", "LTER22",
                             "LTER23"}) {
        const auto def = reports::findDefinition(code);
        const auto* e = reports::findReport(code);
        const std::string sql = def->query.historySql.empty()
                                    ? reports::trocaTabelas(def->query.sql, tabelas(e->tables), true)
                                    : def->query.historySql;
        double melhorSql = 1e9, melhorRel = 1e9;
        std::size_t linhas = 0, paginas = 0;
        for (int r = 0; r < rounds; ++r) {
            auto t0 = Clock::now();
            {
                db::Statement st(s.transaction(), sql);
                reports::setCompetencia(st, gen.month);
                reports::setSelecao(st, reports::Selection{}, def->query.gestorParam, def->query.munParam,
                                    def->query.cnesParam);
                auto rs = st.open();
                linhas = 0;
                std::size_t lidas = 0;
                while (rs.next()) {
                    ++linhas;
                    for (int c = 0; c < rs.columnCount(); ++c) lidas += rs.text(c).size();
                }
                if (lidas == 0 && linhas) std::printf("?");
            }
            s.commit();
            melhorSql = std::min(melhorSql, since(t0));

            t0 = Clock::now();
            reports::RunContext ctx{s};
            ctx.selection.cmpt = gen.month;
            ctx.caption = e->hint;
            const auto res = reports::runReport(*def, ctx);
            if (const auto* rep = std::get_if<reports::PreparedReport>(&res)) paginas = rep->pages.size();
            s.commit();
            melhorRel = std::min(melhorRel, since(t0));
        }
        std::printf("%-7s %8zu %8zu %9.3fs %9.3fs %6.2fx %8ld\n", code, linhas, paginas, melhorSql, melhorRel,
                    melhorRel / melhorSql, peakMb());
        std::fflush(stdout);
    }
    if (keep.empty()) fs::remove_all(dir);
    return 0;
}
