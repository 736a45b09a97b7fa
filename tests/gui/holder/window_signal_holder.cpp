// Helper of the window signal test: the desktop program's main window on a scratch
// installation, logged on, with the signal handling the program installs; opens the menu item
// named in argv[1] (its caption; none when empty), prints "ready" and runs until it ends.
// With --list it prints the captions of every item of the menu instead, one a line.
#include "gui/gui_support.hpp"

#include "common/quit_on_signal.hpp"
#include "db/interrupt.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <functional>

namespace {

// Every item of the menu bar that opens something (not a submenu, not a separator).
void leaves(QMenu* menu, const std::function<void(QAction*)>& f) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) leaves(a->menu(), f);
        else f(a);
    }
}

void eachItem(QWidget* window, const std::function<void(QAction*)>& f) {
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu()) leaves(top->menu(), f);
}

} // namespace

int main(int argc, char** argv) {
    zav::db::installInterruptHandling();
    QApplication app(argc, argv);
    zav::app::quitOnSignals();
    const std::string wanted = argc > 1 ? argv[1] : "";

    zav::test::Installation inst;
    zav::test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    if (!r.settle()) {
        std::puts("error log-on");
        return 3;
    }
    if (wanted == "--list") {
        eachItem(r.window.get(), [](QAction* a) {
            if (a->isEnabled() && a->isVisible()) std::printf("%s\n", a->text().remove('&').toStdString().c_str());
        });
        return 0;
    }
    QAction* item = nullptr;
    eachItem(r.window.get(), [&](QAction* a) {
        if (!item && a->text().remove('&').toStdString() == wanted) item = a;
    });
    if (!wanted.empty() && !item) {
        std::printf("error no item %s\n", wanted.c_str());
        return 3;
    }
    // The item runs from the event loop (a modal window runs its own loop inside it); "ready"
    // once it had the time to open.
    if (item) QTimer::singleShot(0, item, &QAction::trigger);
    QTimer::singleShot(1500, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    const int code = app.exec();
    return zav::db::interruptRequested() ? 128 + zav::db::interruptSignal() : code;
}
