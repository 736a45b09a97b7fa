// Benchmark of the AIH data report (LAIH25A) and the CID report (LAIH28A) run from stored
// definitions on a generated month imported through the real import: each run's preparation
// against its statement alone (the same statement, fetched to the end with every column read,
// nothing printed), best of several rounds, with rows, pages and the peak memory.
//
//   bench_reports_configuraveis [--admissions N] [--hospitals H] [--rounds R] [--keep DIR]
//
// Prints figures; it is not a test.
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "importdts/import_run.hpp"
#include "release/ladder.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/laih25/campos.hpp"
#include "reports/registry.hpp"
#include "schema/create_database.hpp"
#include "shell/settings.hpp"
#include "util/text.hpp"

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
namespace def = zav::reports::definicoes;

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
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "--admissions" && i + 1 < argc) admissions = std::atoi(argv[++i]);
        else if (o == "--hospitals" && i + 1 < argc) hospitals = std::atoi(argv[++i]);
        else if (o == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (o == "--keep" && i + 1 < argc) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_reports_configuraveis [--admissions N] [--hospitals H] [--rounds R] "
                                 "[--keep DIR]\n");
            return 2;
        }
    }
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("zavdts-bench-conf-" + std::to_string(::getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir / "in");
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = hospitals;
    const std::string marca =
        (dir / ("conf-admissions-" + std::to_string(admissions) + "-" + std::to_string(hospitals))).string();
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

    // The definitions: a dozen fields with lookups and the value; the 20 most frequent principal
    // diagnoses of the month.
    const std::vector<std::string> campos = {"SITUACAO",        "NOME PACIENTE",  "DATA NASCIMENTO", "SEXO",
                                             "PROCEDIMENTO PRINCIPAL", "DATA INTERNACAO", "DATA SAIDA",
                                             "ESPECIALIDADE",   "DIAG PRINCIPAL", "MOTIVO SAIDA",    "VALOR AIH",
                                             "FINANCIAMENTO"};
    std::vector<std::string> cids;
    {
        auto rs = s.query("select first 20 ah_diag_pri from tb_haih where ah_cmpt = :c and ah_diag_pri is not null "
                          "group by 1 order by count(*) desc",
                          {{"c", gen.month}});
        while (rs.next()) cids.push_back(util::rtrim(rs.text(0)));
        rs.close();
    }
    for (const auto& d : {std::pair{def::Familia::Laih25, "BENCH CAMPOS"}, std::pair{def::Familia::Laih28, "BENCH CIDS"}})
        if (def::buscar(s, d.first, d.second)) def::excluir(s, d.first, d.second);
    def::gravar(s, def::Familia::Laih25, "BENCH CAMPOS", campos);
    def::gravar(s, def::Familia::Laih28, "BENCH CIDS", cids);
    s.commit();

    struct Caso {
        const char* nome;
        const char* codigo;
        const char* definicao;  // empty: the report without a stored definition
    };
    const Caso casos[] = {
        {"LAIH25A 12 campos", "LAIH25A", "BENCH CAMPOS"},
        {"LAIH25A 81 campos", "LAIH25A", ""},
        {"LAIH28A 20 CIDs", "LAIH28A", "BENCH CIDS"},
    };
    std::printf("%-20s %9s %9s %9s %6s %7s %10s %7s\n", "report", "rows", "stmt s", "report s", "ratio", "pages",
                "pages/s", "peak MB");
    for (const auto& c : casos) {
        const auto d = reports::findDefinition(c.codigo);
        reports::RunContext ctx{s};
        ctx.selection.cmpt = gen.month;
        ctx.caption = c.codigo;
        if (*c.definicao) ctx.options.set(def::kOpcaoDefinicao, c.definicao);
        double ts = 1e30, tr = 1e30;
        std::int64_t rows = 0;
        std::size_t pages = 0;
        for (int r = 0; r < rounds; ++r) {
            auto t = Clock::now();
            rows = reports::runStatementOnly(*d, ctx);
            s.commit();
            ts = std::min(ts, since(t));
            t = Clock::now();
            const auto res = reports::runReport(*d, ctx);
            s.commit();
            tr = std::min(tr, since(t));
            pages = std::holds_alternative<reports::PreparedReport>(res) ? std::get<reports::PreparedReport>(res).pages.size()
                                                                           : 0;
        }
        std::printf("%-20s %9lld %9.3f %9.3f %6.2f %7zu %10.0f %7ld\n", c.nome, static_cast<long long>(rows), ts, tr,
                    tr / ts, pages, pages / tr, peakMb());
        std::fflush(stdout);
    }
    std::printf("ratio: report / statement alone (target <= 1.30)\n");
    if (keep.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
