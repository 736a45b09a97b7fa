// ZAVDTS: the desktop program.
#include "common/app_hooks.hpp"
#include "common/command_line.hpp"
#include "shell/principal_window.hpp"
#include "shell/translations.hpp"

#include "common/quit_on_signal.hpp"
#include "db/interrupt.hpp"
#include "reports/framework/page_file.hpp"

#include <QApplication>

#include <exception>

namespace {
const char* const kHelp =
    "O programa de área de trabalho do Sistema de Consolidação de DTS: importação dos arquivos DTS,\n"
    "relatórios, REDUZIDA, consultas e usuários. Abre o banco de dados indicado no arquivo zavdts.ibb\n"
    "da pasta de configuração (ZAVDTS_HOME, senão ~/.config/zavdts) e pede o usuário da aplicação.\n"
    "Sem linha de comando além destas opções; o mesmo serviço sem janelas: zavdts-cli --help.\n"
    "  --help, -h   mostra este texto\n"
    "  --version    mostra a versão do programa e a do banco de dados que ele usa\n";
}

int main(int argc, char** argv) {
    // Answered before the application exists: no window, no display needed.
    if (const auto code = zav::app::answerVersionOrHelp(argc, argv, kHelp)) return *code;
    // Before the toolkit starts its threads: signals are taken by a thread of their own that
    // cancels the engine's work and quits the event loop (see quitOnSignals).
    zav::db::installInterruptHandling();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAVDTS"));
    QApplication::setApplicationDisplayName(QString());
    zav::app::installTranslations(app);
    zav::app::quitOnSignals();
    // Page files of reports left by a run that ended abruptly; a folder that is not private is
    // reported when a report is opened.
    try {
        zav::reports::removeLeftoverPageFiles();
    } catch (const std::exception&) {
    }
    zav::app::TFoPrincipal window{zav::app::TFoPrincipal::Options{}};
    window.showMaximized();
    const int code = app.exec();
    // Ended by a signal: the work in hand was cancelled and the windows closed.
    return zav::db::interruptRequested() ? 128 + zav::db::interruptSignal() : code;
}
