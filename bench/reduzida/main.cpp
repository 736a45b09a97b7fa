// Benchmark of the REDUZIDA export: a generated month of one manager (50,000 approved
// admissions by default, four lines each) written as REDUZIDA and SP files, against the time
// of the statements the export runs, alone, fetched to the end, in the same run.
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "reduzida/gera_reduzida.hpp"
#include "release/ladder.hpp"
#include "schema/create_database.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
const std::string kG = "M355030000";

int run(int argc, char** argv) {
    bench::Args args(argc, argv, "The REDUZIDA export of a generated month against the statements it runs.");
    const int admissions = args.operand("admissions", 50000, "approved admissions of the month");
    const int rounds = args.operand("rounds", 3, "rounds, the best one counts");
    args.done();
    const bench::WorkFolder work("reduzida", "");
    const fs::path& dir = work.path();
    fs::create_directories(dir / "saida");
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    std::printf("preparing a consolidated database with %d admissions of 201201...\n", admissions);
    const auto b0 = Clock::now();
    {
        schema::createBaseDatabase(p).detach();
        db::Session s(p);
        NullLineSink quiet;
        if (!release::runLadder(s, 100, quiet)) return 1;
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SMS SAO PAULO')", {{"g", kG}});
        for (int h = 0; h < 40; ++h)
            s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_CNPJ, "
                   "HA_CNPJ_MANTENEDORA, HA_NAT_ORG, HA_MN_COD, HA_UF_COD, HA_NO_ARQ_REMESSA) values (:g, :c, '200801', "
                   "'999999', :n, '11222333000181', '44555666000199', '30', '355030', '35', 'R')",
                   {{"g", kG}, {"c", std::to_string(2000000 + h)}, {"n", "HOSPITAL " + std::to_string(h)}});
        auto aih = s.prepare(
            "insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_IDENT, AH_CNES, AH_MUN_HOSP, AH_SITUACAO, "
            "AH_ESPECIALIDADE, AH_PACIENTE_LOGR_CEP, AH_PACIENTE_LOGR_MUNICIPIO, AH_PACIENTE_DT_NASCIMENTO, "
            "AH_PACIENTE_SEXO, AH_DIARIAS_UTI, AH_DIARIAS_UI, AH_DIARIAS, AH_PROC_SOLICITADO, AH_PROC_REALIZADO, "
            "AH_DT_INTERNACAO, AH_DT_SAIDA, AH_DIAG_PRI, AH_MOT_SAIDA, AH_PACIENTE_NACIONALIDADE, AH_CAR_INTERNACAO, "
            "AH_GESTOR_DOC, AH_COMPLEXIDADE, AH_FINANCIAMENTO, AH_TIPO_FAEC, AH_PACIENTE_RACA_COR, AH_NO_ARQ_REMESSA) "
            "values (:g, :s, '201201', :n, '11', :c, '355030', '0', '03', '01310100', :mp, :nasc, :sexo, 2, 1, 5, "
            "'0303140151', '0303140151', '20120105', '20120112', 'J18', '12', '010', '02', '99912345678901', '02', "
            "'06', '040000', '01', 'R')");
        auto pa = s.prepare(
            "insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_PROCEDIMENTO, "
            "PA_PROCEDIMENTO_QTD, PA_PONTO_QTD, PA_VALOR, PA_IND_TIPO_VALOR, PA_CREDITO_DOC, PA_NO_ARQ_REMESSA) values "
            "(:g, :s, :i, '201201', :n, :c, :proc, :q, 40, :v, :t, '312345678000190', 'R')");
        auto opm = s.prepare(
            "insert into TB_HOPM (OPM_OE_GESTOR, OPM_SEQ_PRINC, OPM_INDX, OPM_CMPT, OPM_NUM_AIH, OPM_LINHA, OPM_CODIGO, "
            "OPM_NOTA_FISCAL, OPM_NO_ARQ_REMESSA) values (:g, :s, 1, '201201', :n, '004', '0702050016', "
            "'000000000000NF123456', 'R')");
        const char* procs[4] = {"0303140151", "0202031110", "0802010016", "0702050016"};
        const char* tipos[4] = {"1", "2", "2", "1"};
        for (int i = 1; i <= admissions; ++i) {
            // Admissions of one hospital come in runs of 25, as a manager's archive holds them.
            const std::string cnes = std::to_string(2000000 + (i / 25) % 40);
            const std::string num = "3512" + std::to_string(100000000 + i);
            aih.set("g", kG).set("s", std::int64_t{i}).set("n", num).set("c", cnes);
            aih.set("mp", std::string(i % 3 ? "355030" : "330455")).set("nasc", std::string(i % 7 ? "19800115" : "20111201"));
            aih.set("sexo", std::string(i % 2 ? "M" : "F"));
            aih.execute();
            const int lines = i % 10 == 0 ? 4 : 3;  // one admission in ten uses material
            for (int k = 0; k < lines; ++k) {
                pa.set("g", kG).set("s", std::int64_t{i}).set("i", std::int64_t{k + 1}).set("n", num).set("c", cnes);
                pa.set("proc", std::string(procs[k])).set("q", std::int64_t{1 + k}).set("v", 10.0 * (k + 1) + (i % 100) / 100.0);
                pa.set("t", std::string(tipos[k]));
                pa.execute();
            }
            if (lines == 4) {
                opm.set("g", kG).set("s", std::int64_t{i}).set("n", num);
                opm.execute();
            }
        }
        s.commit();
    }
    std::printf("database ready in %.1f s\n", seconds(b0, Clock::now()));

    db::Session s(p);
    const reduzida::ReduzidaRequest rq{kG, "201201", dir / "saida", true};
    // Warm the cache once with the statements.
    reduzida::runStatementsOnly(s.transaction(), rq);
    s.commit();

    double best_statements = 1e9, best_export = 1e9;
    reduzida::ReduzidaResult result;
    for (int r = 0; r < rounds; ++r) {
        const auto q0 = Clock::now();
        const auto read = reduzida::runStatementsOnly(s.transaction(), rq);
        s.commit();
        const auto q1 = Clock::now();
        NullLineSink log;
        NullProgress progress;
        reduzida::GeraReduzida gen(s.transaction(), log, progress);
        result = gen.run(rq);
        s.commit();
        const auto q2 = Clock::now();
        const double ts = seconds(q0, q1), te = seconds(q1, q2);
        std::printf("round %d: statements alone %.2f s (%lld admissions), export %.2f s, ratio %.2f\n", r + 1, ts,
                    static_cast<long long>(read), te, te / ts);
        best_statements = std::min(best_statements, ts);
        best_export = std::min(best_export, te);
    }
    std::printf("admissions read / written:    %lld / %lld; SP records %lld\n", static_cast<long long>(result.lidos),
                static_cast<long long>(result.gravados), static_cast<long long>(result.linhasSP));
    std::printf("REDUZIDA file:                %.1f MB, SP file %.1f MB\n",
                static_cast<double>(fs::file_size(result.reduzida)) / 1e6, static_cast<double>(fs::file_size(result.sp)) / 1e6);
    std::printf("statements alone (best):      %.2f s\n", best_statements);
    std::printf("export (best):                %.2f s: %.0f REDUZIDA records/s, %.0f SP records/s\n", best_export,
                static_cast<double>(result.gravados) / best_export, static_cast<double>(result.linhasSP) / best_export);
    std::printf("ratio export / statements:    %.2f (target <= 1.50)\n", best_export / best_statements);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
