// release: brings a consolidated database up to this program's version.
#include "release/principal_window.hpp"
#include "shell/translations.hpp"

#include "common/quit_on_signal.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAVDTS"));
    zav::app::installTranslations(app);
    zav::app::quitOnSignals();
    zav::app::rel::TFoPrincipal window{zav::app::rel::TFoPrincipal::Options{}};
    window.show();
    return app.exec();
}
