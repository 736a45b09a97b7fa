// Benchmark of the REDUZIDA export: a generated month of one manager (50,000 approved
// admissions by default, three or four lines each) written as REDUZIDA and SP files, in this
// process and as a user runs it (zavdts-cli reduzida, a process of its own: start, log-on,
// reading, files written), against the engine reading the same rows alone: every column of
// the month's admissions, lines, hospitals and material of the manager, one statement per
// table, fetched to the end. Best of the rounds, wall clock and processor time.
// Prints figures; it is not a test.
#include "access/users.hpp"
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
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {
// Wall-clock seconds from a to b as a double, used for the time the database took to get ready.
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// The one manager code of every generated row; the request, the engine-alone statements and the
// CLI's --gestor all use it, so they read the same rows.
const std::string kG = "M355030000";

// Builds the database or reuses a kept one, then runs rounds that time four readers over the same
// rows, and compares the files the in-process export and the CLI wrote.
int run(int argc, char** argv) {
    bench::Args args(argc, argv, "The REDUZIDA export of a generated month against the statements it runs.");
    // Both figures are operands, read by position with these defaults.
    const int admissions = args.operand("admissions", 50000, "approved admissions of the month");
    const int rounds = args.operand("rounds", 3, "rounds, the best one counts");
    const std::string keep = args.text("--keep", "DIR", "", "keep the database in DIR and read it again on a later run");
    args.done();
    const bench::WorkFolder work("reduzida", keep);
    const fs::path& dir = work.path();
    // The in-process export writes into this folder through the request below, so it must exist
    // first.
    fs::create_directories(dir / "saida");
    db::ConnectParams p;
    p.database = (dir / "bddts.fdb").string();
    // A kept database made by an earlier run with the same figure is read as it is.
    const fs::path marker = dir / "bddts.admissions";
    const std::string figure = std::to_string(admissions);
    bool ready = false;
    // A marker that cannot be opened leaves ready false, as does a missing database file.
    if (std::ifstream m(marker); m) {
        std::string had;
        std::getline(m, had);
        ready = had == figure && fs::exists(p.database);
    }
    if (ready) std::printf("reading the database kept in %s\n", dir.c_str());
    else std::printf("preparing a consolidated database with %d admissions of 201201...\n", admissions);
    const auto b0 = Clock::now();
    if (!ready) {
        // The marker goes first and is written again only after every row is committed, so a build
        // that stops halfway leaves no marker and the next run builds again.
        fs::remove(marker);
        // Any database left from an earlier build is removed, so the base database is created
        // anew.
        if (fs::exists(p.database)) fs::remove(p.database);
        schema::createBaseDatabase(p).detach();
        db::Session s(p);
        NullLineSink quiet;
        // The run stops with status 1 when the ladder does not succeed, before any row is
        // inserted.
        if (!release::runLadder(s, 100, quiet)) return 1;
        // The month 201201 that every generated row, the request and the statements below use.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SMS SAO PAULO')", {{"g", kG}});
        // Forty hospitals, CNES 2000000 to 2000039, valid from 200801 to 999999, so the tb_ha
        // statement's validity test for 201201 holds for each of them.
        for (int h = 0; h < 40; ++h)
            s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_CNPJ, "
                   "HA_CNPJ_MANTENEDORA, HA_NAT_ORG, HA_MN_COD, HA_UF_COD, HA_NO_ARQ_REMESSA) values (:g, :c, '200801', "
                   "'999999', :n, '11222333000181', '44555666000199', '30', '355030', '35', 'R')",
                   {{"g", kG}, {"c", std::to_string(2000000 + h)}, {"n", "HOSPITAL " + std::to_string(h)}});
        // Prepared once and rebound for each admission; AH_SITUACAO '0' is the value the
        // engine-alone statement on tb_haih filters on.
        auto aih = s.prepare(
            "insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_IDENT, AH_CNES, AH_MUN_HOSP, AH_SITUACAO, "
            "AH_ESPECIALIDADE, AH_PACIENTE_LOGR_CEP, AH_PACIENTE_LOGR_MUNICIPIO, AH_PACIENTE_DT_NASCIMENTO, "
            "AH_PACIENTE_SEXO, AH_DIARIAS_UTI, AH_DIARIAS_UI, AH_DIARIAS, AH_PROC_SOLICITADO, AH_PROC_REALIZADO, "
            "AH_DT_INTERNACAO, AH_DT_SAIDA, AH_DIAG_PRI, AH_MOT_SAIDA, AH_PACIENTE_NACIONALIDADE, AH_CAR_INTERNACAO, "
            "AH_GESTOR_DOC, AH_COMPLEXIDADE, AH_FINANCIAMENTO, AH_TIPO_FAEC, AH_PACIENTE_RACA_COR, AH_NO_ARQ_REMESSA) "
            "values (:g, :s, '201201', :n, '11', :c, '355030', '0', '03', '01310100', :mp, :nasc, :sexo, 2, 1, 5, "
            "'0303140151', '0303140151', '20120105', '20120112', 'J18', '12', '010', '02', '99912345678901', '02', "
            "'06', '040000', '01', 'R')");
        // One row for each procedure line of an admission, joined to it by manager, PA_SEQ_PRINC
        // and the AIH number.
        auto pa = s.prepare(
            "insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_PROCEDIMENTO, "
            "PA_PROCEDIMENTO_QTD, PA_PONTO_QTD, PA_VALOR, PA_IND_TIPO_VALOR, PA_CREDITO_DOC, PA_NO_ARQ_REMESSA) values "
            "(:g, :s, :i, '201201', :n, :c, :proc, :q, 40, :v, :t, '312345678000190', 'R')");
        // The material row, always index 1 and line '004', for admissions that get a fourth line.
        auto opm = s.prepare(
            "insert into TB_HOPM (OPM_OE_GESTOR, OPM_SEQ_PRINC, OPM_INDX, OPM_CMPT, OPM_NUM_AIH, OPM_LINHA, OPM_CODIGO, "
            "OPM_NOTA_FISCAL, OPM_NO_ARQ_REMESSA) values (:g, :s, 1, '201201', :n, '004', '0702050016', "
            "'000000000000NF123456', 'R')");
        // Indexed by line number k; the fourth procedure is only reached on four-line admissions
        // and is the same code as OPM_CODIGO.
        const char* procs[4] = {"0303140151", "0202031110", "0802010016", "0702050016"};
        const char* tipos[4] = {"1", "2", "2", "1"};
        for (int i = 1; i <= admissions; ++i) {
            // Admissions of one hospital come in runs of 25, as a manager's archive holds them.
            const std::string cnes = std::to_string(2000000 + (i / 25) % 40);
            // i = 1 gives "3512100000001": thirteen characters, one number for each admission.
            const std::string num = "3512" + std::to_string(100000000 + i);
            // AH_SEQ is i, the same i bound as the lines' and the material's SEQ_PRINC.
            aih.set("g", kG).set("s", std::int64_t{i}).set("n", num).set("c", cnes);
            // Every third admission (i = 3, 6, ...) has a patient from 330455, every seventh one
            // the birth date 20111201.
            aih.set("mp", std::string(i % 3 ? "355030" : "330455")).set("nasc", std::string(i % 7 ? "19800115" : "20111201"));
            aih.set("sexo", std::string(i % 2 ? "M" : "F"));
            aih.execute();
            // With 50000 admissions: 5000 have four lines and 45000 three, so 155000 lines and
            // 5000 material rows.
            const int lines = i % 10 == 0 ? 4 : 3;  // one admission in ten uses material
            for (int k = 0; k < lines; ++k) {
                pa.set("g", kG).set("s", std::int64_t{i}).set("i", std::int64_t{k + 1}).set("n", num).set("c", cnes);
                // i = 137, k = 2 gives quantity 3 and value 30 + 37 / 100 = 30.37.
                pa.set("proc", std::string(procs[k])).set("q", std::int64_t{1 + k}).set("v", 10.0 * (k + 1) + (i % 100) / 100.0);
                pa.set("t", std::string(tipos[k]));
                pa.execute();
            }
            if (lines == 4) {
                opm.set("g", kG).set("s", std::int64_t{i}).set("n", num);
                opm.execute();
            }
        }
        // One commit for all the generated rows.
        s.commit();
        // The user the CLI logs on as; its password must match the one written to admin.pw.
        access::createAdministrator(s, access::kAppName, "admin", "bench");
        s.commit();
        // Written last, so a marker exists only for a complete build.
        std::ofstream(marker) << figure << "\n";
    }
    std::printf("database ready in %.1f s\n", seconds(b0, Clock::now()));
    // Written on every run, reuse included, since the CLI reads the password from this file
    // through ZAVDTS_PASSWORD_FILE.
    std::ofstream(dir / "admin.pw") << "bench\n";

    // A session of its own for the measurements; the build's session closed with its block.
    db::Session s(p);
    const reduzida::ReduzidaRequest rq{kG, "201201", dir / "saida", true};
    // The engine alone: every column of the rows the export reads, one statement per table.
    const char* alone[] = {
        "select * from tb_haih where ah_situacao = '0' and ah_cmpt = '201201' and ah_oe_gestor = :g",
        "select * from tb_hpa where pa_oe_gestor = :g and pa_cmpt = '201201'",
        "select * from tb_ha where ha_oe_gestor = :g and ha_cmpt_ini <= '201201' and ha_cmpt_fim >= '201201'",
        "select * from tb_hopm where opm_oe_gestor = :g and opm_cmpt = '201201'",
    };
    // Counts rows over all four statements and is reset on each call; the round line prints it.
    std::int64_t rowsAlone = 0;
    auto readAlone = [&] {
        rowsAlone = 0;
        for (const char* sql : alone) {
            // Every column of every row is fetched as text, so the figure includes moving each
            // value to the client.
            auto rs = s.query(sql, {{"g", kG}});
            const int n = rs.columnCount();
            std::size_t bytes = 0;
            while (rs.next()) {
                ++rowsAlone;
                for (int c = 0; c < n; ++c)
                    if (!rs.isNull(c)) bytes += rs.text(c).size();
            }
            rs.close();
            // Stops the run when rows came back but none of their columns gave any text, which
            // would leave fetching unmeasured.
            if (bytes == 0 && rowsAlone > 0) bench::fail("no column read");
        }
        s.commit();
    };
    // One untimed read first, so the first round does not pay for pages read from disk.
    readAlone();  // warms the cache
    // The same rows read and counted inside the engine, nothing fetched: the floor of any reader.
    auto countInside = [&] {
        for (const char* sql : alone) {
            auto rs = s.query(std::string("select count(*) from (") + sql + ")", {{"g", kG}});
            rs.next();
            rs.close();
        }
        s.commit();
    };

    // Path of the zavdts-cli program, from bench::programBeside.
    const auto cli = bench::programBeside("zavdts-cli");
    // Same manager and month as the in-process request, but its own output folder, so both sets of
    // files can be compared after the rounds.
    const std::vector<std::string> cliArgs = {"--db", p.database, "reduzida", "--gestor", kG, "--cmpt", "201201",
                                              "--dir", (dir / "saida-cli").string(), "--sp", "--substituir"};
    fs::create_directories(dir / "saida-cli");
    // The CLI logs on with the administrator and password file made above; ZAVDTS_HOME points at
    // the work folder.
    const std::vector<std::pair<std::string, std::string>> cliEnv = {
        {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", (dir / "admin.pw").string()},
        {"ZAVDTS_HOME", dir.string()}};

    // Each one keeps the best figures of its reader across rounds.
    bench::Elapsed bestAlone, bestInside, bestExport, bestCli;
    reduzida::ReduzidaResult result;
    // Each round runs the four readers in the same order, so any load on the machine falls on all
    // of them within the round.
    for (int r = 0; r < rounds; ++r) {
        const auto a = bench::measure(readAlone);
        const auto i = bench::measure(countInside);
        const auto e = bench::measure([&] {
            NullLineSink log;
            NullProgress progress;
            // The generator works in the session's transaction; the commit inside the timed lambda
            // ends it, so its cost counts in the export's time and the next round starts a new
            // transaction.
            reduzida::GeraReduzida gen(s.transaction(), log, progress);
            result = gen.run(rq);
            s.commit();
        });
        // Timed as a whole process: start, log-on, reading and writing the files.
        const auto c = bench::runProcess(cli, cliArgs, cliEnv);
        std::printf("round %d: engine alone %.2f s (cpu %.2f s, %lld rows); export in process %.2f s (cpu %.2f s); "
                    "zavdts-cli %.2f s (cpu %.2f s)\n",
                    r + 1, a.wall, a.cpu, static_cast<long long>(rowsAlone), e.wall, e.cpu, c.wall, c.cpu);
        bestAlone.best(a);
        bestInside.best(i);
        bestExport.best(e);
        bestCli.best(c);
    }
    // Compares a file from both output folders byte for byte after the first 32 bytes, and only
    // when both have the same size.
    const auto same = [&](const char* name) {
        std::ifstream x(dir / "saida" / name, std::ios::binary), y(dir / "saida-cli" / name, std::ios::binary);
        const std::string a{std::istreambuf_iterator<char>(x), {}}, b{std::istreambuf_iterator<char>(y), {}};
        return a.size() == b.size() && a.substr(32) == b.substr(32);  // the header's date may differ
    };
    // The counts come from the last round's export.
    std::printf("admissions read / written:    %lld / %lld; SP records %lld\n", static_cast<long long>(result.lidos),
                static_cast<long long>(result.gravados), static_cast<long long>(result.linhasSP));
    // Sizes in millions of bytes; the CLI's files count as equal only when both the REDUZIDA and
    // the SP file match.
    std::printf("REDUZIDA file:                %.1f MB, SP file %.1f MB; the CLI's files %s\n",
                static_cast<double>(fs::file_size(result.reduzida)) / 1e6, static_cast<double>(fs::file_size(result.sp)) / 1e6,
                same(result.reduzida.filename().c_str()) && same(result.sp.filename().c_str()) ? "equal" : "DIFFER");
    std::printf("best of %d              wall      cpu\n", rounds);
    std::printf("engine counting     %7.2f s %7.2f s   (the rows read and counted inside the engine)\n",
                bestInside.wall, bestInside.cpu);
    std::printf("engine alone        %7.2f s %7.2f s   (every column fetched)\n", bestAlone.wall, bestAlone.cpu);
    // Ratios of best figures: an export of 1.50 s against 1.00 s for the engine alone prints 1.50.
    std::printf("export in process   %7.2f s %7.2f s   ratio %.2f / %.2f\n", bestExport.wall, bestExport.cpu,
                bestExport.wall / bestAlone.wall, bestExport.cpu / bestAlone.cpu);
    // The target is only printed; the run returns 0 whatever the ratio.
    std::printf("zavdts-cli reduzida %7.2f s %7.2f s   ratio %.2f / %.2f (target <= 3.00)\n", bestCli.wall, bestCli.cpu,
                bestCli.wall / bestAlone.wall, bestCli.cpu / bestAlone.cpu);
    // Against the counting floor, which leaves out fetching, so this ratio is higher than the one
    // against the engine alone.
    std::printf("zavdts-cli against the engine counting: ratio %.2f / %.2f\n", bestCli.wall / bestInside.wall,
                bestCli.cpu / bestInside.cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
