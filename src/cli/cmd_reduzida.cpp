// reduzida: the REDUZIDA file (and the SP file) of one manager and month, under the module lock.
#include "commands.hpp"
#include "interrupt.hpp"
#include "logon.hpp"
#include "stdout_lines.hpp"
#include "terminal_progress.hpp"

#include "db/session.hpp"
#include "reduzida/gera_reduzida.hpp"
#include "reduzida/reduzida_lock.hpp"
#include "release/ladder.hpp"
#include "reports/framework/filter_model.hpp"
#include "schema/month_tables.hpp"
#include "shell/controle.hpp"
#include "shell/lookups.hpp"
#include "shell/menu_functions.hpp"

#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {

// The generation's log on standard output; with --quiet without the lines that only count the
// admissions read.
class ReduzidaLog : public StdoutLines {
public:
    explicit ReduzidaLog(bool quiet) : quiet_(quiet) {}
    void line(const std::string& text) override {
        if (!(quiet_ && reduzida::isProgressLogLine(text))) StdoutLines::line(text);
    }

private:
    bool quiet_;
};

std::string withoutCr(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

} // namespace

int cmdReduzida(Context& ctx) {
    const auto gestor = ctx.option("--gestor");
    const auto cmpt = ctx.option("--cmpt");
    const auto dir = ctx.option("--dir");
    const bool sp = ctx.flag("--sp");
    const bool substituir = ctx.flag("--substituir");
    ctx.expectNoMore();
    if (!gestor || !cmpt || !dir) throw Failure{"Informe --gestor, --cmpt e --dir.", 2};
    if (!fs::is_directory(*dir)) throw Failure{"Pasta inexistente: " + *dir, 2};
    // Files of an earlier generation are replaced only when asked for.
    if (!substituir)
        for (const auto& existing : reduzida::arquivosExistentes({*gestor, *cmpt, fs::path(*dir), sp}))
            throw Failure{"O arquivo " + existing.string() + " já existe; use --substituir para substituí-lo.", 2};
    Logon logon = logOnCompatible(ctx, shell::menu::kGerarReduzida);

    db::Session session(ctx.connectParams());
    // The same lists the generation window offers: managers (no "all" row) and processed months.
    reports::TDMFiltroRelatorio filtro(session);
    filtro.PreparaFiltro(reports::FilterWindow::Reduzida, {});
    bool gestorListed = false;
    for (int i = 1; i <= filtro.clntGestor().rowCount(); ++i)
        gestorListed = gestorListed || filtro.clntGestor().row(i).GE_COD_OE == *gestor;
    if (!gestorListed) throw Failure{"Gestor não cadastrado: " + *gestor, 2};
    if (!filtro.setRelCMPT(*cmpt)) throw Failure{"Competência não disponível: " + *cmpt, 2};
    // The window only warns; unattended runs refuse a month that is not concluded.
    const bool concluded = schema::competenciaConcluida(session.transaction(), *cmpt);
    session.commit();
    if (!concluded) throw Failure{reduzida::kAvisoCompetencias, 2};

    shell::TControle controle(session.transaction(), release::kVersaoBanco, release::kVersaoBeta,
                              release::kVersaoPrograma);
    reduzida::ReduzidaLock lock(controle);
    if (lock.busy()) {
        std::cerr << withoutCr(lock.busyText()) << '\n';
        return 4;
    }
    catchInterrupt();
    // The admissions read of those to read, on a terminal; Ctrl+C stops the generation at the
    // next admission and nothing is left under the files' names.
    TerminalProgress progress(TerminalProgress::outputFor(ctx.quiet), std::cerr, false);
    ReduzidaLog log(ctx.quiet);
    log.beforeLine = [&progress] { progress.clearLine(); };
    reduzida::GeraReduzida gen(session.transaction(), log, progress);
    try {
        gen.run({*gestor, *cmpt, fs::path(*dir), sp});
        session.commit();
    } catch (const reduzida::GenerationError& e) {
        progress.endLine();
        lock.release();
        throw Failure{std::string(e.what()) + " (" + e.detail() + ")"};
    }
    lock.release();
    return 0;
}

} // namespace zav::cli
