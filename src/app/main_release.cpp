// release: brings a consolidated database up to this program's version.
#include "release/principal_window.hpp"
#include "shell/translations.hpp"

#include "common/quit_on_signal.hpp"
#include "db/interrupt.hpp"

#include <QApplication>

int main(int argc, char** argv) {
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
