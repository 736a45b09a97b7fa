#include "gui_application.hpp"

#ifdef ZAV_WITH_PAINEL
#include <QApplication>  // the panel's charts need the widgets module
#endif
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {

// Qt's own remarks (a runtime folder with loose permissions, a font it substitutes...) are not
// the command's output: only its critical messages reach standard error, as one line.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::string line = message.toStdString();
    for (auto& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "zavdts-cli: %s\n", line.c_str());
}

} // namespace

void ensureGuiApplication(bool widgets) {
    if (QGuiApplication::instance()) return;
    qInstallMessageHandler(qtMessages);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Without a session the GUI module wants a private runtime folder; make the usual one.
        const std::string dir = "/tmp/runtime-" + std::to_string(::getuid());
        std::error_code ec;
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (!ec) ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "zavdts-cli";
    static char* argv[] = {name, nullptr};
#ifdef ZAV_WITH_PAINEL
    static std::unique_ptr<QGuiApplication> app(widgets ? new QApplication(argc, argv) : new QGuiApplication(argc, argv));
#else
    (void)widgets;
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
#endif
}

} // namespace zav::cli
