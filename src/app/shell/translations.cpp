/*
 * Loads Qt's Brazilian Portuguese translation from Qt's translation folder, installing it only if
 * loading succeeds, and always makes Brazilian Portuguese the default locale.
 */
#include "shell/translations.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zav::app {

void installTranslations(QApplication& app) {
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace zav::app
