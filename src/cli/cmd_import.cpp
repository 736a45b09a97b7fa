// import, remove, remessas and months: loading DTS archives, removing loaded ones, and the
// lists of loaded archives and processed months.
#include "commands.hpp"
#include "interrupt.hpp"
#include "logon.hpp"
#include "stdout_lines.hpp"
#include "terminal_progress.hpp"

#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "importdts/import_run.hpp"
#include "importdts/removal.hpp"
#include "shell/menu_functions.hpp"
#include "shell/module_lock.hpp"
#include "shell/settings.hpp"

#include <algorithm>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

// --verbose is taken out first. Every remaining argument is then an archive path. A literal "--"
// among them turns off the option check for the arguments after it.
int cmdImport(Context& ctx) {
    const bool verbose = ctx.flag("--verbose");
    std::vector<fs::path> archives;
    bool endOfOptions = false;
    for (const auto& a : ctx.args) {
        if (!endOfOptions && a == "--") {
            endOfOptions = true;
            continue;
        }
        if (!endOfOptions && looksLikeOption(a)) throw Failure{"Opção desconhecida: " + a + " (veja zavdts-cli import --help)", 2};
        archives.emplace_back(a);
    }
    // Archives keep the order given: the arguments first, then the operands.
    ctx.args.clear();
    for (const auto& a : ctx.operands) archives.emplace_back(a);
    ctx.operands.clear();
    // An empty archive list is a usage error (exit 2) raised before logging on.
    if (archives.empty()) throw Failure{"Informe os arquivos DTS a importar.", 2};
    Logon logon = logOnCompatible(ctx, shell::menu::kImportarDTS);

    // The deployment settings supply the archive password, decoded from hex, and the administrator
    // user and password passed into the archive options.
    const auto deployment = shell::readDeploymentSettings(shell::settingsFolder() / shell::kDeploymentFileName);
    importdts::ImportOptions options;
    options.archive.password = importdts::passwordFromHex(deployment.dtsArchivePasswordHex);
    options.archive.dbUser = deployment.adminUser;
    options.archive.dbPassword = deployment.adminPassword;

    db::Session session(ctx.connectParams());
    // Per archive and table: in place on a terminal, a line at the start and end of each table
    // otherwise. Ctrl+C asks the run to stop; the archive in hand is rolled back.
    TerminalProgress progress(TerminalProgress::outputFor(ctx.quiet), std::cerr);
    StdoutLines memo;
    // Before each memo line the progress line is cleared, so stdout lines do not mix with in-place
    // progress on the terminal.
    memo.beforeLine = [&progress] { progress.clearLine(); };
    // The interrupt handler is installed before the run starts, so a signal during the run is seen
    // by interruptRequested.
    catchInterrupt();
    importdts::ImportRun run(session, memo, progress, options);
    auto detail = [&](const std::string& text) {
        if (verbose && !text.empty()) std::cerr << text << '\n';
    };
    // Ctrl+C or SIGTERM: the archive in hand was rolled back; those finished before stay.
    auto interrupted = [&] {
        progress.endLine();
        std::size_t loaded = 0;
        for (const auto& r : run.results()) loaded += importdts::isLoaded(r.outcome) ? 1 : 0;
        std::cerr << "zavdts-cli: importação interrompida (" << db::interruptSignalName()
                  << "): nada do arquivo em andamento foi mantido";
        if (loaded > 0) std::cerr << "; " << loaded << (loaded == 1 ? " arquivo concluído antes continua carregado" : " arquivos concluídos antes continuam carregados");
        std::cerr << ".\n";
        std::cout << importdts::kImportFailed << '\n';
        return 128 + db::interruptSignal();
    };
    try {
        const bool ok = run.run(archives);
        // The interrupt is checked before the result, because a run stopped by a signal also
        // returns.
        if (db::interruptRequested()) return interrupted();
        progress.endLine();
        // A failed run prints lastFailure on stderr. Its detail appears only with --verbose.
        if (!ok) {
            std::cerr << "zavdts-cli: " << run.lastFailure() << '\n';
            detail(run.lastFailureDetail());
            std::cout << importdts::kImportFailed << '\n';
            return 1;
        }
    } catch (const shell::SistemaOcupado&) {
        throw;
    } catch (const importdts::ImportError& e) {
        if (db::interruptRequested()) return interrupted();
        progress.endLine();
        std::cerr << "zavdts-cli: " << e.what() << '\n';
        detail(e.detail());
        std::cout << importdts::kImportFailed << '\n';
        return 1;
    } catch (const zav::Error& e) {
        if (db::interruptRequested()) return interrupted();
        progress.endLine();
        std::cerr << "zavdts-cli: " << e.what() << '\n';
        std::cout << importdts::kImportFailed << '\n';
        return 1;
    }
    // Success only when every archive named is in the database now; the memo said why not.
    std::size_t refused = 0;
    // A run that returns true can still have refused archives; any archive not loaded makes the
    // exit code 1.
    for (const auto& r : run.results()) refused += importdts::isLoaded(r.outcome) ? 0 : 1;
    if (refused > 0) {
        std::cerr << "zavdts-cli: " << refused << " de " << run.results().size()
                  << (run.results().size() == 1 ? " arquivo DTS não foi carregado." : " arquivos DTS não foram carregados.")
                  << '\n';
        return 1;
    }
    std::cout << importdts::kImportDone << '\n';
    return 0;
}

// Names are matched as remessa names. Options are refused, and the names are the arguments
// followed by the operands.
int cmdRemove(Context& ctx) {
    for (const auto& a : ctx.args)
        if (looksLikeOption(a)) throw Failure{"Opção desconhecida: " + a + " (veja zavdts-cli remove --help)", 2};
    std::vector<std::string> names = ctx.args;
    names.insert(names.end(), ctx.operands.begin(), ctx.operands.end());
    ctx.args.clear();
    ctx.operands.clear();
    if (names.empty()) throw Failure{"Informe as remessas a excluir.", 2};
    Logon logon = logOnCompatible(ctx, shell::menu::kExcluirDTS);
    db::Session session(ctx.connectParams());
    // The loaded list is read and committed first. Every name must exactly match a loaded remessa
    // before anything is removed, so one unknown name removes nothing.
    const auto loaded = importdts::listLoaded(session.transaction());
    session.commit();
    for (const auto& n : names) {
        const bool known = std::any_of(loaded.begin(), loaded.end(), [&](const auto& r) { return r.remessa == n; });
        if (!known) throw Failure{"Remessa não carregada: " + n};
    }
    StdoutLines status;
    // The count printed is read after the removal and before the commit.
    importdts::removeRemessas(session, names, status);
    std::cout << importdts::loadedCountLabel(importdts::countLoaded(session.transaction())) << '\n';
    session.commit();
    return 0;
}

int cmdRemessas(Context& ctx) {
    const auto find = ctx.option("--find");
    ctx.expectNoMore();
    // Listing uses the same menu right as removing.
    Logon logon = logOnCompatible(ctx, shell::menu::kExcluirDTS);
    db::Session session(ctx.connectParams());
    std::cout << importdts::loadedCountLabel(importdts::countLoaded(session.transaction())) << '\n';
    const auto list = importdts::listLoaded(session.transaction());
    session.commit();
    if (find) {
        // findRemessa gives one index into the list; the failure message says the match is by the
        // start of the name.
        const auto at = importdts::findRemessa(list, *find);
        if (!at) throw Failure{"Nenhum arquivo DTS carregado tem o nome começando por \"" + *find + "\"."};
        const auto& r = list[*at];
        std::cout << r.remessa << '\t' << r.version << '\t' << r.manager << '\n';
        return 0;
    }
    for (const auto& r : list) std::cout << r.remessa << '\t' << r.version << '\t' << r.manager << '\n';
    return 0;
}

// Lists the processed months, one per line, under the right of the processing query.
int cmdMonths(Context& ctx) {
    ctx.expectNoMore();
    Logon logon = logOnCompatible(ctx, shell::menu::kConsultaProcessamento);
    db::Session session(ctx.connectParams());
    for (const auto& m : importdts::processedMonths(session.transaction())) std::cout << m << '\n';
    session.commit();
    return 0;
}

} // namespace zav::cli
