// Benchmark of the AIH data report (LAIH25A) and the CID report (LAIH28A) run from stored
// definitions on a generated month imported through the real import: each run's preparation
// against its statement alone (the same statement, fetched to the end with every column read,
// nothing printed), best of several rounds, with rows, pages and the peak memory.
//
//   bench_reports_configuraveis [--admissions N] [--hospitals H] [--rounds R] [--keep DIR]
//
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
namespace def = zav::reports::definicoes;

namespace {

int run(int argc, char** argv) {
    bench::Args args(argc, argv,
                     "The AIH data and CID reports run from stored definitions against their statements.");
    const int admissions = args.integer("--admissions", 50000, "admissions of the generated month");
    const int hospitals = args.integer("--hospitals", 40, "hospitals of the generated month");
    const int rounds = std::max(1, args.integer("--rounds", 3, "rounds, the best one counts"));
    const std::string keep = args.text("--keep", "DIR", "", "keep the database in DIR and use it again");
    const std::string only =
        args.text("--only", "CASE", "", "only the cases whose name starts so (\"LAIH25A 81\")");
    args.done();
    const bench::WorkFolder work("conf", keep);
    const fs::path& dir = work.path();
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = hospitals;
    db::Session s(bench::generatedMonth(dir, gen));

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
    bench::printComparisonHeading();
    for (const auto& c : casos) {
        // --only "LAIH25A 81" runs the cases whose name starts so (for profiling one of them).
        if (!only.empty() && std::string_view(c.nome).substr(0, only.size()) != only) continue;
        reports::Selection sel;
        sel.cmpt = gen.month;
        reports::OptionValues opcoes;
        if (*c.definicao) opcoes.set(def::kOpcaoDefinicao, c.definicao);
        std::printf("%s:\n", c.nome);
        bench::printComparison(c.codigo, bench::compareReport(s, c.codigo, sel, rounds, nullptr, &opcoes));
    }
    bench::printComparisonTarget(1.30);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
