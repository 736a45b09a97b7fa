#pragma once
// Support of the window tests: recorded message boxes and program end, scripted log-on
// answers, a consolidated database with its settings file and users, and a way to act on the
// modal window that a step opens.
#include "access/access_control.hpp"
#include "access/passwords.hpp"
#include "access/users.hpp"
#include "common/app_hooks.hpp"
#include "db/session.hpp"
#include "preview/preview_window.hpp"
#include "access/access_control_ui.hpp"
#include "shell/principal_window.hpp"
#include "shell/settings.hpp"
#include "support/scratch.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <vector>

namespace zav::test {

struct Shown {
    std::string kind;  // "error", "info", "warning" or "question"
    std::string text;
    std::string caption;
};

class RecordingHooks : public app::AppHooks {
public:
    RecordingHooks() { app::setHooks(this); }
    ~RecordingHooks() override { app::setHooks(nullptr); }
    void error(QWidget*, const QString& text, const QString& caption) override {
        shown.push_back({"error", text.toStdString(), caption.toStdString()});
    }
    void information(QWidget*, const QString& text, const QString& caption) override {
        shown.push_back({"info", text.toStdString(), caption.toStdString()});
    }
    void warning(QWidget*, const QString& text, const QString& caption) override {
        shown.push_back({"warning", text.toStdString(), caption.toStdString()});
    }
    // Questions are recorded as shown ("question") and answered from `answers` in order; when
    // the list runs out the answer is `defaultAnswer`.
    bool question(QWidget*, const QString& text, const QString& caption, bool) override {
        shown.push_back({"question", text.toStdString(), caption.toStdString()});
        if (answers.empty()) return defaultAnswer;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void terminate() override { ++terminated; }
    void openUrl(const QUrl& url) override { urls.push_back(url); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : shown) out.push_back(s.text);
        return out;
    }
    std::vector<Shown> shown;
    int terminated = 0;
    std::vector<QUrl> urls;
    std::deque<bool> answers;
    bool defaultAnswer = true;
};

class ScriptedPrompt : public access::LogonPrompt {
public:
    std::deque<Answer> answers;
    std::vector<std::string> refusals;
    int asked = 0;
    std::optional<Answer> ask(const std::string&, bool, int) override {
        ++asked;
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void refused(const std::string& message, const std::string&) override { refusals.push_back(message); }
};

// A consolidated database at the full layout in a scratch folder, named like the real one,
// with the settings file pointing at it and the administrator "Admin" / "segredo".
class Installation {
public:
    explicit Installation(bool full = true, bool writeSettings = true) {
        const auto copied = full ? copyFullDatabase(dir.path()) : copyBaseDatabase(dir.path());
        database = (dir.path() / "bddts.fdb").string();
        std::filesystem::rename(copied, database);
        {
            db::Session s(params());
            access::createAdministrator(s, access::kAppName, "Admin", "segredo");
        }
        if (writeSettings) this->writeSettings();
    }
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = database;
        return p;
    }
    void writeSettings() const {
        shell::LocationSettings s;
        s.path = database;
        s.user = "sysdba";
        shell::writeLocationSettings(dir.path() / shell::kLocationFileName, s);
    }
    void exec(const std::string& sql, const db::Params& p = {}) const {
        db::Session s(params());
        s.exec(sql, p);
    }
    std::int64_t addUser(const std::string& name, const std::string& password) const;
    void addRight(std::int64_t user, const std::string& hint, const char* visi, const char* enab) const;

    ScratchDir dir;
    std::string database;
};

// Runs `action` on the first modal window of class T that shows up (polling from the event
// loop, so it works inside the nested loop of exec()).
template <class T>
void onModal(std::function<void(T*)> action, int timeoutMs = 20000) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action, started, timeoutMs] {
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (started->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The main window on an installation, logged on through scripted answers.
struct MainRun {
    RecordingHooks hooks;
    ScriptedPrompt prompt;
    std::unique_ptr<app::TFoPrincipal> window;

    void start(const Installation& inst, std::function<int()> today = {},
               std::function<std::string()> serverVersion = {}, bool scripted = true) {
        startIn(inst.dir.path(), std::move(today), std::move(serverVersion), scripted);
    }
    // The main window with its settings in `folder` (which may hold none yet).
    void startIn(const std::filesystem::path& folder, std::function<int()> today = {},
                 std::function<std::string()> serverVersion = {}, bool scripted = true) {
        app::TFoPrincipal::Options o;
        o.settingsFolder = folder;
        o.programFolder = folder;
        o.today = std::move(today);
        o.serverVersion = std::move(serverVersion);
        o.prompt = scripted ? &prompt : nullptr;
        o.versionNotice = false;
        window = std::make_unique<app::TFoPrincipal>(o);
        window->show();
    }
    // Until the after-log-on steps ran or the program was told to end.
    bool settle();
};

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    return QTest::qWaitFor(done, timeoutMs);
}

inline bool MainRun::settle() {
    return waitFor([this] {
        return (window->controle() && !window->accessControl().logonPending()) || hooks.terminated > 0;
    });
}

// The folder the screenshot tests save their pictures in (ZAVDTS_SCREENSHOTS); empty: no pictures.
inline QString shotFolder() { return QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS")); }

// A report's preview at the page's width, saved as a picture; false when it could not be saved.
inline bool salvaPrevia(reports::PreparedReport report, const QString& arquivo, QSize tamanho = QSize(1100, 800)) {
    app::TQRPreview p(std::move(report));
    p.resize(tamanho);
    p.show();
    p.setZoom(app::TQRPreview::Zoom::PageWidth);
    QApplication::processEvents();
    return p.grab().save(arquivo);
}

} // namespace zav::test
