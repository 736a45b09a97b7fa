// Benchmark of the audit alerts of one month: the alerts worked out in the process (pairings,
// stays, hospitals' figures and the evidence of each alert) against the statements they read
// alone (each fetched to the end with every column read, nothing else done), by processor and
// wall time, best of R rounds; then zavdts-cli alertas end to end (CSV and PDF), and the peak
// memory. The database is a copy of --db (never written: the copy gets the support indexes the
// alerts need, timed), or a generated month of N admissions imported through the real import.
//
//   bench_alertas [--db FILE [--password-file FILE]] [--admissions 200000] [--cmpt AAAAMM]
//                 [--rounds 3] [--keep DIR]
//
// Prints figures; it is not a test.
#include "alertas/alertas.hpp"
#include "access/users.hpp"
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "line_sink.hpp"
#include "schema/support_indexes.hpp"
#include "util/text.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::bench;

namespace {

struct Options {
    std::string db, passwordFile, cmpt, keep;
    int admissions = 200000, rounds = 3;
};

// Clamps --rounds to at least 1, so 0 or a negative value still runs one round. --password-file is
// refused without --db because a generated month writes its own admin.pw.
Options parse(int argc, char** argv) {
    Args args(argc, argv, "The audit alerts of a month against the statements they read, and zavdts-cli alertas.");
    Options o;
    o.db = args.text("--db", "FILE", "", "a consolidated database to copy and read (instead of a generated month)");
    o.passwordFile = args.text("--password-file", "FILE", "",
                               "with --db: the application administrator's password (default: admin.pw beside FILE)");
    o.admissions = args.integer("--admissions", o.admissions, "admissions of the generated month");
    o.cmpt = args.text("--cmpt", "AAAAMM", "", "the month (default: the latest loaded)");
    o.rounds = std::max(1, args.integer("--rounds", o.rounds, "rounds, the best one counts"));
    o.keep = args.text("--keep", "DIR", "", "keep the work folder in DIR (a generated month is read again)");
    args.done();
    if (!o.passwordFile.empty() && o.db.empty()) fail("--password-file goes with --db");
    return o;
}

// Swallows the progress lines that ensureSupportIndexes writes, so that only its timing is
// printed.
class Silent : public LineSink {
public:
    void line(const std::string&) override {}
};

int run(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const WorkFolder work("alertas", o.keep);
    const fs::path& dir = work.path();
    db::ConnectParams p;
    fs::path pw;
    // Only the copy in the work folder is opened and indexed. overwrite_existing makes a kept DIR
    // get a fresh copy on every run. The password file defaults to admin.pw in the folder of the
    // source database.
    if (!o.db.empty()) {
        p.database = (dir / "bddts.fdb").string();
        std::printf("bench_alertas: copying %s\n", o.db.c_str());
        std::fflush(stdout);
        fs::copy_file(o.db, p.database, fs::copy_options::overwrite_existing);
        pw = o.passwordFile.empty() ? fs::path(o.db).parent_path() / "admin.pw" : fs::path(o.passwordFile);
    } else {
        // The generated month is always 201201 with 60 hospitals. generatedMonth supplies the
        // connection parameters for the database it imports.
        dtsgen::DtsOptions gen;
        gen.month = "201201";
        gen.admissions = o.admissions;
        gen.hospitals = 60;
        p = generatedMonth(dir, gen);
        pw = dir / "admin.pw";
        // The password file is rewritten on every run. The administrator is created only while the
        // admin-made marker is absent, so a kept folder does not create it twice.
        std::ofstream(pw) << "bench\n";
        // The administrator the command line logs on as, made once with the database.
        if (const fs::path made = dir / "admin-made"; !fs::exists(made)) {
            db::Session s(p);
            access::createAdministrator(s, access::kAppName, "admin", "bench");
            s.commit();
            std::ofstream(made).put('\n');
        }
    }

    db::Session s(p);
    {
        Silent silent;
        const auto e = measure([&] { schema::ensureSupportIndexes(s, silent); });
        std::printf("support indexes made ready: %.1f s (cpu %.1f s)\n", e.wall, e.cpu);
    }
    std::string cmpt = o.cmpt;
    std::int64_t doMes = 0, total = 0;
    {
        // With no --cmpt, the latest PR_CMPT in TB_PR is used. Trailing blanks are trimmed so the
        // value works as the :c parameter below and in the command line.
        if (cmpt.empty()) {
            auto rs = s.query("select max(PR_CMPT) from TB_PR");
            if (rs.next()) cmpt = util::rtrim(rs.text(0));
            rs.close();
        }
        // A single pass counts both the month's admissions and all of TB_HAIH. The commit then
        // ends the read transaction before timing starts.
        auto rs = s.query("select sum(case when AH_CMPT = :c then 1 else 0 end), count(*) from TB_HAIH", {{"c", cmpt}});
        if (rs.next()) doMes = rs.integer(0), total = rs.integer(1);
        rs.close();
        s.commit();
    }
    std::printf("month %s: %lld admissions of %lld loaded\n", cmpt.c_str(), static_cast<long long>(doMes),
                static_cast<long long>(total));

    reports::Selection sel;
    sel.cmpt = cmpt;
    // These are the statements the alerts read, each with a name, its SQL and its parameters. The
    // same list drives the per-statement table printed at the end.
    const auto instrucoes = alertas::instrucoes(sel);
    std::map<std::string, Elapsed> porInstrucao;
    std::map<std::string, std::int64_t> linhas;
    // Fetches every row of every statement and converts each non-null column to text, so the
    // figure includes the cost of reading values. The byte total only guards that columns were
    // read: rows with zero bytes stop the run. The warm-up call below also feeds porInstrucao, so
    // the per-statement best can come from it, while the summed best does not. linhas keeps the
    // row counts of the last call.
    auto statementsAlone = [&] {
        for (const auto& i : instrucoes) {
            db::Params params;
            // Copies the statement's name/value pairs into the db::Params form that query takes.
            for (const auto& [k, v] : i.params) params.emplace_back(k, v);
            std::int64_t n = 0;
            const auto e = measure([&] {
                auto rs = s.query(i.sql, params);
                const int cols = rs.columnCount();
                std::size_t bytes = 0;
                while (rs.next()) {
                    ++n;
                    for (int c = 0; c < cols; ++c)
                        if (!rs.isNull(c)) bytes += rs.text(c).size();
                }
                rs.close();
                if (n > 0 && bytes == 0) fail("no column read");
            });
            porInstrucao[i.nome].best(e);
            linhas[i.nome] = n;
        }
        s.commit();
    };
    // r keeps the result of the last round; the alert counts printed below come from it.
    alertas::Resultado r;
    const fs::path csv = dir / "alertas.csv", pdf = dir / "alertas.pdf";
    const auto cli = programBeside("zavdts-cli");
    // The command line logs on as the administrator created above, using the password file.
    // ZAVDTS_HOME points it at the work folder.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pw.string()}, {"ZAVDTS_HOME", dir.string()}};
    Elapsed alone, inProcess, cliCsv, cliPdf;
    statementsAlone();  // warms the cache
    // The three measurements alternate inside each round, so each one runs after the others have
    // touched the cache. The best of each is kept separately.
    for (int k = 0; k < o.rounds; ++k) {
        const auto a = measure(statementsAlone);
        const auto b = measure([&] { r = alertas::leAlertas(s, sel); });
        // The command line opens the same database file that session s holds open.
        const auto c = runProcess(cli, {"--db", p.database, "alertas", "--cmpt", cmpt, "--out", csv.string()}, env);
        std::printf("round %d: statements alone %.2f s (cpu %.2f s); alerts %.2f s (cpu %.2f s); zavdts-cli csv %.2f s "
                    "(cpu %.2f s)\n",
                    k + 1, a.wall, a.cpu, b.wall, b.cpu, c.wall, c.cpu);
        std::fflush(stdout);
        alone.best(a);
        inProcess.best(b);
        cliCsv.best(c);
    }
    // The PDF is produced once, outside the rounds, so its figures are a single run rather than a
    // best.
    cliPdf = runProcess(cli, {"--db", p.database, "alertas", "--cmpt", cmpt, "--out", pdf.string()}, env);

    std::map<alertas::Tipo, std::int64_t> porTipo;
    std::size_t evidencias = 0;
    // Counts alerts by type and sums the admissions each alert lists as evidence.
    for (const auto& a : r.alertas) ++porTipo[a.tipo], evidencias += a.internacoes.size();
    std::printf("\nalerts: %zu (%zu admissions listed); admissions of the month judged %lld, without valid dates %lld\n",
                r.alertas.size(), evidencias, static_cast<long long>(r.internacoesDoMes), static_cast<long long>(r.semDatas));
    // Only these four types are printed. porTipo[t] reads 0 for a type with no alerts.
    for (auto t : {alertas::Tipo::Sobreposicao, alertas::Tipo::AihDuplicada, alertas::Tipo::PermanenciaLonga,
                   alertas::Tipo::Salto})
        std::printf("  %-30s %lld\n", alertas::nomeDoTipo(t), static_cast<long long>(porTipo[t]));
    std::printf("\nstatements alone (best of %d)             rows      wall       cpu\n", o.rounds);
    for (const auto& i : instrucoes)
        std::printf("  %-36s %10lld %8.2f s %8.2f s\n", i.nome.c_str(), static_cast<long long>(linhas[i.nome]),
                    porInstrucao[i.nome].wall, porInstrucao[i.nome].cpu);
    std::printf("\nbest of %d                 wall       cpu\n", o.rounds);
    std::printf("statements alone    %8.2f s %8.2f s\n", alone.wall, alone.cpu);
    // Both ratios are taken against the statements-alone best. The 1.50 target is printed for the
    // reader and not checked.
    std::printf("alerts in process   %8.2f s %8.2f s   ratio %.2f / %.2f (target <= 1.50)\n", inProcess.wall, inProcess.cpu,
                inProcess.wall / alone.wall, inProcess.cpu / alone.cpu);
    std::printf("zavdts-cli, .csv    %8.2f s %8.2f s   ratio %.2f / %.2f\n", cliCsv.wall, cliCsv.cpu, cliCsv.wall / alone.wall,
                cliCsv.cpu / alone.cpu);
    std::printf("zavdts-cli, .pdf    %8.2f s %8.2f s   (one run; %.1f KB)\n", cliPdf.wall, cliPdf.cpu,
                static_cast<double>(fs::file_size(pdf)) / 1024.0);
    // The child zavdts-cli processes are not included; only this process, with its embedded
    // engine, counts.
    std::printf("peak memory of this process: %.1f MB\n", static_cast<double>(peakKb()) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
