// release: brings a consolidated database up to this program's version.
#include "common/command_line.hpp"
#include "release/principal_window.hpp"
#include "shell/translations.hpp"

#include "common/quit_on_signal.hpp"
#include "db/interrupt.hpp"

#include <QApplication>

namespace {
const char* const kHelp =
    "O instalador de versões do banco consolidado: mostra a versão gravada no banco de dados indicado\n"
    "no arquivo zavdts.ibb da pasta de configuração (ZAVDTS_HOME, senão ~/.config/zavdts) e, com o\n"
    "botão \"Instalar\", executa os passos que faltam. Sem janelas: zavdts-cli release --install.\n"
    "  --help, -h   mostra este texto\n"
    "  --version    mostra a versão do programa e a do banco de dados a que ele leva\n";
}

int main(int argc, char** argv) {
    // Answered before the application exists: no window, no display needed.
    if (const auto code = zav::app::answerVersionOrHelp(argc, argv, kHelp)) return *code;
    // Before the toolkit starts its threads: signals are taken by a thread of their own that
    // cancels the engine's work and quits the event loop (see quitOnSignals).
    zav::db::installInterruptHandling();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAVDTS"));
    zav::app::installTranslations(app);
    zav::app::quitOnSignals();
    zav::app::rel::TFoPrincipal window{zav::app::rel::TFoPrincipal::Options{}};
    window.show();
    const int code = app.exec();
    // Ended by a signal: the work in hand was cancelled and the windows closed.
    return zav::db::interruptRequested() ? 128 + zav::db::interruptSignal() : code;
}
