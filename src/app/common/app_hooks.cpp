/*
 * AppHooks sends messages to QMessageBox, termination to QCoreApplication and URLs to
 * QDesktopServices. hooks() returns the current set. setHooks installs a replacement, which is not
 * owned and must outlive its use; nullptr restores the real one.
 */
#include "common/app_hooks.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>

namespace zav::app {

void AppHooks::error(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::critical(parent, caption, text);
}

void AppHooks::information(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::information(parent, caption, text);
}

bool AppHooks::question(QWidget* parent, const QString& text, const QString& caption, bool defaultYes) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

void AppHooks::warning(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::warning(parent, caption, text);
}

void AppHooks::terminate() {
    // Every event loop of the thread ends, the modal ones included.
    QCoreApplication::exit(0);
}

void AppHooks::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

namespace {
AppHooks realHooks;
AppHooks* current = &realHooks;
} // namespace

AppHooks& hooks() { return *current; }
void setHooks(AppHooks* replacement) { current = replacement ? replacement : &realHooks; }

} // namespace zav::app
