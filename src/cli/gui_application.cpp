#include "gui_application.hpp"

#ifdef ZAV_WITH_PAINEL
#include <QApplication>  // the panel's charts need the widgets module
#endif
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::cli {

void ensureGuiApplication(bool widgets) {
    if (QGuiApplication::instance()) return;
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
