// ZAVDTS: the desktop program.
#include "common/app_hooks.hpp"
#include "shell/principal_window.hpp"
#include "shell/translations.hpp"

#include "common/quit_on_signal.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAVDTS"));
    QApplication::setApplicationDisplayName(QString());
    zav::app::installTranslations(app);
    zav::app::quitOnSignals();
    zav::app::TFoPrincipal window{zav::app::TFoPrincipal::Options{}};
    window.showMaximized();
    return app.exec();
}
