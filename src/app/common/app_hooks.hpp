#pragma once
// The few places where a window reaches outside itself: message boxes, ending the program and
// opening a file with the desktop's opener. The programs use the real ones; the window tests
// install scripted ones.
#include <QString>
#include <QUrl>

class QWidget;

namespace zav::app {

class AppHooks {
public:
    virtual ~AppHooks() = default;
    virtual void error(QWidget* parent, const QString& text, const QString& caption);
    virtual void information(QWidget* parent, const QString& text, const QString& caption);
    // A yes/no question; true for yes. `defaultYes` chooses the button that Enter presses.
    virtual bool question(QWidget* parent, const QString& text, const QString& caption, bool defaultYes = true);
    // A warning box with a single OK button.
    virtual void warning(QWidget* parent, const QString& text, const QString& caption);
    // Ends the program once control is back in the event loop.
    virtual void terminate();
    virtual void openUrl(const QUrl& url);
};

AppHooks& hooks();
// Replaces the hooks (nullptr restores the real ones); the caller keeps ownership.
void setHooks(AppHooks* replacement);

// Caption of the program's message boxes.
inline const char* kAppTitle = "ZAVDTS";

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

} // namespace zav::app
