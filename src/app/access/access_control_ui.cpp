/*
 * Connects the access-control core to Qt. The constructor sends the core's events (log-on, denial,
 * database error, user changes) to the program's handlers, and user changes also go out as
 * ProgramLink announcements. Commands received over the link call the same handlers without being
 * sent on again. Logon posts runLogon to the event loop. A successful log-on first restores the
 * states that the last Logoff's lock changed, then applies the new user's rights to every tracked
 * window, registers with the partner programs and shows the tray. Logoff stops the idle timer,
 * announces the departure and locks every function, keeping what the lock changed. An event filter
 * on the whole application restarts the idle countdown on any input, and the timer's ticks ask for
 * the password when the countdown reports it.
 */
#include "access/access_control_ui.hpp"

#include "access/errors.hpp"
#include "access/ck_pass_window.hpp"
#include "access/program_link.hpp"
#include "access/rights.hpp"
#include "access/texts.hpp"
#include "common/app_hooks.hpp"
#include "common/artwork.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace zav::app {

namespace t = access::texts;
using access::link::Command;

// Parenting to the main window destroys this object with it. The core is built here, before
// buildTray, because refreshTray already reads its state.
AccessControlUi::AccessControlUi(QWidget* mainWindow, std::string appName, int trayItems)
    : QObject(mainWindow), main_(mainWindow),
      core_(std::make_unique<access::AccessControl>(db::ConnectParams{}, std::move(appName))) {
    // Tracked from the start, so the first log-on applies rights to the main window too.
    trackWindow(mainWindow);
    auto& ev = core_->events;
    ev.AfterLogon = [this] { afterSuccessfulLogon(); };
    ev.OnAccessDenied = [this] {
        if (onAccessDenied) onAccessDenied();
    };
    // Only a flag is set; runLogon clears it before each log-on.
    ev.OnAACDBError = [this] { dbError_ = true; };
    // What user maintenance stores reaches this program's handlers and the partner programs.
    ev.OnInsertUser = [this](const std::string& u) {
        announceUserInserted(u);
        if (onInsertUser) onInsertUser(u);
    };
    ev.OnRemoveUser = [this](const std::string& u) {
        announceUserRemoved(u);
        if (onRemoveUser) onRemoveUser(u);
    };
    ev.OnChangeUserName = [this](const std::string& o, const std::string& n) {
        announceUserRenamed(o, n);
        if (onChangeUserName) onChangeUserName(o, n);
    };
    ev.OnChangeUserType = [this](const std::string& u, const std::string& o, const std::string& n) {
        announceUserTypeChanged(u, o, n);
        if (onChangeUserType) onChangeUserType(u, o, n);
    };
    // The tray is built before the link exists, and its actions do not touch link_ until they are
    // triggered.
    buildTray(trayItems);
    // The timer ticks at the countdown's own period; it is only started after a log-on while
    // checkOnIdle is set.
    idleTimer_.setInterval(access::IdleCountdown::kTickMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { idleTick(); });
    // Installed on the application, so input to any window of the program reaches eventFilter.
    qApp->installEventFilter(this);

    link_ = std::make_unique<ProgramLink>();
    link_->received = [this](int command, const std::vector<std::string>& f) {
        // A field the message lacks reads as an empty string, so a short message never indexes
        // past the vector.
        auto at = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
        switch (command) {
        case Command::PartnerRegister:
            // A registration carrying "1" is itself a reply and is not answered, so two programs
            // do not keep answering each other.
            if (at(0) != "1") link_->announce(Command::PartnerRegister, {"1"});
            break;
        case Command::UserInserted:
            // Changes reported by a partner only reach this program's handlers; they are not
            // announced again.
            if (onInsertUser) onInsertUser(at(0));
            break;
        case Command::UserTypeChanged:
            if (onChangeUserType) onChangeUserType(at(0), at(1), at(2));
            break;
        case Command::UserNameChanged:
            if (onChangeUserName) onChangeUserName(at(0), at(1));
            break;
        case Command::UserRemoved:
            if (onRemoveUser) onRemoveUser(at(0));
            break;
        case Command::SwitchCheckOnIdle:
            // Only "1" switches the check on; any other value, or none, switches it off.
            // setCheckOnIdle does not announce, so the switch is not echoed back.
            setCheckOnIdle(at(0) == "1");
            break;
        default:
            break;
        }
    };
}

// The filter is removed from the application object, which outlives this one.
AccessControlUi::~AccessControlUi() {
    qApp->removeEventFilter(this);
    if (tray_) tray_->hide();
}

// A prompt set through setPrompt wins; otherwise one QtLogonPrompt is created on first use and
// kept for later calls.
access::LogonPrompt& AccessControlUi::prompt() {
    if (prompt_) return *prompt_;
    if (!ownPrompt_) ownPrompt_ = std::make_unique<QtLogonPrompt>(main_);
    return *ownPrompt_;
}

// A window already tracked is not added twice. The QPointer entries turn null when their window is
// destroyed, which is why every loop over windows_ checks for null.
void AccessControlUi::trackWindow(QWidget* window) {
    for (auto& w : windows_)
        if (w == window) return;
    windows_.emplace_back(window);
}

void AccessControlUi::closeOtherWindows() {
    // Menus are skipped, so the tray's own context menu is never closed from here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main_ && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
}

void AccessControlUi::Logon(bool restart) {
    // At most one log-on waits in the event loop. With `restart`, the current user is logged off
    // right away, before the new log-on is posted.
    if (pending_) return;
    if (restart && core_->IsLoggedOn()) Logoff();
    pending_ = true;
    QTimer::singleShot(0, this, [this] { runLogon(); });
}

void AccessControlUi::runLogon() {
    pending_ = false;
    dbError_ = false;
    // The program's other windows close first; done here rather than when the log-on is asked
    // for, so that the window asking (the location dialog's "OK") can finish its own closing.
    closeOtherWindows();
    try {
        // The core asks through the prompt. A successful log-on reaches afterSuccessfulLogon
        // through the AfterLogon event set in the constructor.
        core_->Logon(prompt());
    } catch (const std::exception& e) {
        // The tables of access control cannot be used: the component's own message, then the
        // program's handler (which ends it).
        if (tray_) tray_->hide();
        hooks().error(main_, QString::fromUtf8(t::kDatabaseError), QString::fromUtf8(t::kControleDeAcesso));
        if (onAACDBError) onAACDBError();
        return;
    }
    // A log-on that ends without a user, cancelled or refused, leaves the tray hidden.
    if (!core_->IsLoggedOn() && tray_) tray_->hide();
}

void AccessControlUi::afterSuccessfulLogon() {
    // A log-on after a log-off starts from the state the windows had before the log-off locked
    // every function: a function without a right of the new user is as the program made it,
    // not left locked (the administrator, who has no rows, would otherwise find the whole menu
    // locked after an import's new log-on).
    restoreStates(beforeLogoffLock_);
    // Cleared so that a later log-on does not restore the same states a second time.
    beforeLogoffLock_.clear();
    // Rights of the new user on every window open now.
    for (auto& w : windows_)
        if (w) {
            // The window's functions are registered before its rights are decided; the decisions
            // are looked up by the window's object name.
            registerWindow(core_->functions(), w);
            applyDecisions(w, core_->ApplyFormRights(ss(w->objectName())));
        }
    // The link gets this application's and user's ids before the registration goes out.
    link_->setIdentity(core_->state().appId, core_->state().userId);
    link_->announce(Command::PartnerRegister);
    if (afterLogon) afterLogon();
    refreshTray();
    // The countdown restarts, so the time spent at the log-on does not count as idle.
    idle_.restart();
    if (checkOnIdle) idleTimer_.start();
    // The tray is shown only where the desktop has a system tray.
    if (tray_ && QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

void AccessControlUi::Logoff() {
    // Does nothing when nobody is logged on.
    if (!core_->IsLoggedOn()) return;
    idleTimer_.stop();
    if (tray_) tray_->hide();
    // The departure is announced while the link still has the user's identity; the identity is
    // cleared only afterwards.
    link_->announce(Command::PartnerLeft);
    link_->setIdentity(0, 0);
    core_->Logoff();
    // Every function locked, as after ApplyAppRights; what it changes is kept for the next log-on.
    const auto decisions = core_->ApplyAppRights();
    for (auto& w : windows_)
        if (w) {
            // The states are saved before the lock is applied, so they are the ones the windows
            // had before it. Each window's states are appended.
            auto saved = saveStates(w, decisions);
            beforeLogoffLock_.insert(beforeLogoffLock_.end(), saved.begin(), saved.end());
            applyDecisions(w, decisions);
        }
    closeOtherWindows();
    refreshTray();
}

// Works on any window, tracked or not; only the logged-on user's form rights are applied.
void AccessControlUi::ApplyFormRights(QWidget* window) {
    registerWindow(core_->functions(), window);
    applyDecisions(window, core_->ApplyFormRights(ss(window->objectName())));
}

// Every tracked window is registered first, then the single list of decisions is applied to all of
// them.
void AccessControlUi::ApplyAppRights() {
    for (auto& w : windows_)
        if (w) registerWindow(core_->functions(), w);
    const auto decisions = core_->ApplyAppRights();
    for (auto& w : windows_)
        if (w) applyDecisions(w, decisions);
}

void AccessControlUi::registerFunctions() {
    for (auto& w : windows_)
        if (w) registerWindow(core_->functions(), w);
}

void AccessControlUi::reapplyRights() {
    // Does nothing when nobody is logged on.
    if (!core_->IsLoggedOn()) return;
    for (auto& w : windows_)
        if (w) ApplyFormRights(w);
}

// Returns false when nobody is logged on or the database fails. A failure shows the same error box
// as a failed log-on and then calls onAACDBError.
bool AccessControlUi::checkPassword() {
    if (!core_->IsLoggedOn()) return false;
    try {
        return core_->CheckPassword(prompt());
    } catch (const std::exception& e) {
        hooks().error(main_, QString::fromUtf8(t::kDatabaseError), QString::fromUtf8(t::kControleDeAcesso));
        if (onAACDBError) onAACDBError();
        return false;
    }
}

void AccessControlUi::setCheckOnIdle(bool on) {
    checkOnIdle = on;
    if (actShield_) actShield_->setChecked(on);
    // The idle time is read from the core again on every switch. The timer runs only while someone
    // is logged on.
    idle_.setIdleTime(core_->idleTime());
    if (on && core_->IsLoggedOn()) idleTimer_.start();
    else idleTimer_.stop();
}

void AccessControlUi::idleTick() {
    // The program counts as active when its main window, or any other window of it, is active. A
    // true tick asks for the password.
    if (idle_.tick(main_->isActiveWindow() || QApplication::activeWindow() != nullptr)) checkPassword();
}

bool AccessControlUi::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        idle_.restart();
        break;
    case QEvent::ApplicationActivate:
        // The check is posted with a zero timer rather than run inside event filtering, so the
        // activation finishes before the dialog opens.
        if (checkOnIdle && idle_.activated()) QTimer::singleShot(0, this, [this] { checkPassword(); });
        break;
    default:
        break;
    }
    // No event is ever consumed here; the filter only watches.
    return QObject::eventFilter(watched, event);
}

void AccessControlUi::buildTray(int items) {
    trayItems_ = items;
    // The menu is parented to the main window, the tray icon to this object.
    trayMenu_ = new QMenu(main_);
    trayMenu_->setObjectName("trayMenu");
    actCheck_ = trayMenu_->addAction(QString::fromUtf8(t::kConfirmarSenha), this, [this] { checkPassword(); });
    actMaint_ = trayMenu_->addAction(QString::fromUtf8(t::kManutencaoUsuarios), this, [this] {
        if (userMaintenance) userMaintenance();
    });
    actShield_ = trayMenu_->addAction(QString::fromUtf8(t::kProtecaoAplicacao));
    actShield_->setCheckable(true);
    // A switch made in the tray is applied here and sent to the partners as "1" or "0"; they apply
    // it without announcing it again.
    connect(actShield_, &QAction::triggered, this, [this](bool on) {
        setCheckOnIdle(on);
        link_->announce(Command::SwitchCheckOnIdle, {on ? "1" : "0"});
    });
    actAbout_ = trayMenu_->addAction(QString::fromUtf8(t::kSobre) + QStringLiteral(" ..."), this, [this] {
        if (aboutClick) aboutClick();
    });
    // One action both logs on and logs off; refreshTray keeps its text matching the state.
    actLog_ = trayMenu_->addAction(QString::fromUtf8(t::kLogOn), this, [this] {
        if (core_->IsLoggedOn()) Logoff();
        else Logon();
    });
    // `items` is a bitmask of TrayItem; for example 9 (1 | 8) shows only "Confirmar Senha" and
    // "Sobre".
    actCheck_->setVisible(items & itCheckPassword);
    actMaint_->setVisible(items & itMaintenance);
    actShield_->setVisible(items & itApplicationShield);
    actAbout_->setVisible(items & itAbout);
    actLog_->setVisible(items & itLogoff);
    tray_ = new QSystemTrayIcon(artwork::appIcon(), this);
    tray_->setContextMenu(trayMenu_);
    refreshTray();
}

// Takes a single flag; a combined value such as 3 gives nullptr.
QAction* AccessControlUi::trayAction(int item) const {
    switch (item) {
    case itCheckPassword: return actCheck_;
    case itMaintenance: return actMaint_;
    case itApplicationShield: return actShield_;
    case itAbout: return actAbout_;
    case itLogoff: return actLog_;
    default: return nullptr;
    }
}

// The password check needs the core's checkPass and a user with a non-empty password. Maintenance
// needs only such a user. "Sobre" is shown only when its flag was given and aboutClick is set,
// which overrides the visibility set in buildTray.
void AccessControlUi::refreshTray() {
    const bool on = core_->IsLoggedOn();
    const bool hasPassword = on && !core_->state().emptyPassword;
    actCheck_->setEnabled(core_->checkPass && hasPassword);
    actMaint_->setEnabled(hasPassword);
    actAbout_->setEnabled(true);
    actLog_->setText(QString::fromUtf8(on ? t::kLogOff : t::kLogOn));
    actAbout_->setVisible((trayItems_ & itAbout) && aboutClick);
    tray_->setToolTip(on ? qs(core_->state().userName + t::kLogadoEm + core_->appName()) : qs(core_->appName()));
}

// These only send; the constructor's handlers for the core's user events call them before the
// program's own handlers.
void AccessControlUi::announceUserRenamed(const std::string& oldName, const std::string& newName) {
    link_->announce(Command::UserNameChanged, {oldName, newName});
}
void AccessControlUi::announceUserTypeChanged(const std::string& user, const std::string& oldType,
                                              const std::string& newType) {
    link_->announce(Command::UserTypeChanged, {user, oldType, newType});
}
void AccessControlUi::announceUserRemoved(const std::string& user) {
    link_->announce(Command::UserRemoved, {user});
}
void AccessControlUi::announceUserInserted(const std::string& user) {
    link_->announce(Command::UserInserted, {user});
}

} // namespace zav::app
