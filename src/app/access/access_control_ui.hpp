#pragma once
// The window side of access control: the log-on posted to the event loop, the password
// dialog, rights applied to the program's windows, the tray icon and its menu, the idle check
// and the link with the other running programs of the same application and user.
#include "access/access_control.hpp"
#include "access/idle_countdown.hpp"
#include "access/rights.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace zav::app {

class ProgramLink;

enum TrayItem { itCheckPassword = 1, itMaintenance = 2, itApplicationShield = 4, itAbout = 8, itLogoff = 16 };

class AccessControlUi : public QObject {
public:
    AccessControlUi(QWidget* mainWindow, std::string appName, int trayItems);
    ~AccessControlUi() override;

    access::AccessControl& core() { return *core_; }
    // The prompt used for the log-on and password checks; by default the Qt dialog.
    void setPrompt(access::LogonPrompt* prompt) { prompt_ = prompt; }
    access::LogonPrompt& prompt();

    bool checkOnIdle = false;
    // Whether the administrator's maintenance shows "Funções".
    bool showFunctions = true;
    void setCheckOnIdle(bool on);

    // Events for the program (the core's events are handled here first).
    std::function<void()> afterLogon, onAccessDenied, onAACDBError, aboutClick, userMaintenance;
    std::function<void(const std::string&, const std::string&)> onChangeUserName;
    std::function<void(const std::string&, const std::string&, const std::string&)> onChangeUserType;
    std::function<void(const std::string&)> onRemoveUser, onInsertUser;

    // Asks for a log-on once the event loop runs again (nothing when one is pending); closes
    // the program's other windows, or logs off first with `restart`.
    void Logon(bool restart = false);
    bool logonPending() const { return pending_; }
    void Logoff();
    bool IsLoggedOn() const { return core_->IsLoggedOn(); }

    // Windows whose rights the log-on applies; the main window is one from the start.
    void trackWindow(QWidget* window);
    void ApplyFormRights(QWidget* window);
    void ApplyAppRights();
    // Registers the functions of every tracked window (before maintenance lists them).
    void registerFunctions();
    // Applies the logged-on user's rights again to every tracked window.
    void reapplyRights();
    // Password check of the logged-on user ("Confirmar Senha", idle check).
    bool checkPassword();

    // Announcements the user-maintenance window makes to the partner programs.
    void announceUserRenamed(const std::string& oldName, const std::string& newName);
    void announceUserTypeChanged(const std::string& user, const std::string& oldType, const std::string& newType);
    void announceUserRemoved(const std::string& user);
    void announceUserInserted(const std::string& user);

    ProgramLink* link() const { return link_.get(); }
    QMenu* trayMenu() const { return trayMenu_; }
    QAction* trayAction(int item) const;
    access::IdleCountdown& idle() { return idle_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runLogon();
    void afterSuccessfulLogon();
    void closeOtherWindows();
    void buildTray(int items);
    void idleTick();
    void refreshTray();

    QWidget* main_;
    std::unique_ptr<access::AccessControl> core_;
    std::unique_ptr<access::LogonPrompt> ownPrompt_;
    access::LogonPrompt* prompt_ = nullptr;
    std::vector<QPointer<QWidget>> windows_;
    // What the log-off lock changed, put back at the next log-on before the new user's rights.
    std::vector<SavedState> beforeLogoffLock_;
    bool pending_ = false;
    int trayItems_ = 0;
    bool dbError_ = false;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* actCheck_ = nullptr;
    QAction* actMaint_ = nullptr;
    QAction* actShield_ = nullptr;
    QAction* actAbout_ = nullptr;
    QAction* actLog_ = nullptr;
    QTimer idleTimer_;
    access::IdleCountdown idle_;
    std::unique_ptr<ProgramLink> link_;
};

} // namespace zav::app
