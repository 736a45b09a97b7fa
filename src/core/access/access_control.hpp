#pragma once
#include "access/errors.hpp"
#include "access/functions.hpp"
#include "db/connection.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::access {

// Who is logged on, and where.
struct LogonState {
    std::int64_t appId = 0;
    std::string appName;
    std::int64_t userId = 0;
    std::string userName;       // as stored
    std::string type;           // "A", "M", "O" or "Z"
    std::int64_t createdBy = 0; // CRBY (-1: created by access control itself)
    std::int64_t parentId = 0;  // PRNT (-1: the administrator)
    bool emptyPassword = true;
    int chancesLeft = 0;        // of the current password dialog
};

// Events raised to the program. Unset callbacks are not called.
struct AccessEvents {
    std::function<void()> BeforeLogon, AfterLogon, BeforeLogoff, AfterLogoff, OnChangeUser, OnAccessDenied,
        OnAACDBError;
    std::function<void(const std::string& userName)> OnInsertUser, OnRemoveUser;
    std::function<void(const std::string& oldName, const std::string& newName)> OnChangeUserName;
    std::function<void(const std::string& userName, const std::string& oldType, const std::string& newType)>
        OnChangeUserType;
};

// The password dialog, implemented by the windows and the command line.
class LogonPrompt {
public:
    struct Answer {
        std::string user;
        std::string password;
    };
    virtual ~LogonPrompt() = default;
    // Asks for user and password. `user` is the name to show; `userLocked` is true for a
    // password check of the logged-on user. Nothing when the user cancels.
    virtual std::optional<Answer> ask(const std::string& user, bool userLocked, int chancesLeft) = 0;
    // A refused attempt: the message and the caption to show it with.
    virtual void refused(const std::string& message, const std::string& caption) = 0;
};

// The access-control component: its own connection to the database, the application, the
// log-on with a limited number of chances, the logged-on user's rights and the decisions
// they give for each component of a window.
class AccessControl {
public:
    AccessControl(db::ConnectParams connection, std::string appName);
    ~AccessControl();
    AccessControl(const AccessControl&) = delete;
    AccessControl& operator=(const AccessControl&) = delete;

    // Settings; changing the connection or the application while a user is logged on is
    // refused (EAACProperty with the component's text).
    const std::string& appName() const { return appName_; }
    void setAppName(const std::string& name);
    const db::ConnectParams& connectParams() const { return params_; }
    void setConnectParams(const db::ConnectParams& params);
    int maxChances() const { return maxChances_; }
    void setMaxChances(int chances);  // 1 to 10
    int idleTime() const { return idleTime_; }
    void setIdleTime(int minutes);    // 0 to 999
    bool checkPass = true;            // false: the preset user logs on without a password
    void setUserName(const std::string& name) { presetUser_ = name; }

    AccessEvents events;
    // The pause after a refused log-on grows with the failures of that user name while this
    // component lives: the base, twice it, four times ... up to sixteen times it; a success
    // clears the count. `failureSleep` waits it out (the thread sleeps when unset).
    std::chrono::milliseconds failureDelayBase{250};
    std::function<void(std::chrono::milliseconds)> failureSleep;

    FunctionRegistry& functions() { return registry_; }
    const FunctionRegistry& functions() const { return registry_; }

    // The component's own connection, opened on first use.
    db::Session& session();
    void disconnect();

    // Runs the log-on procedure: looks up the application (single-administrator rule), asks
    // for user and password with maxChances() chances, loads the user's rights. Answers
    // whether a user logged on; a refusal raises OnAccessDenied. A database failure raises
    // OnAACDBError and throws EAACDatabase. With `restart`, a logged-on user logs off first.
    bool Logon(LogonPrompt& prompt, bool restart = false);
    bool IsLoggedOn() const { return state_.appId != 0 && state_.userId != 0; }
    void Logoff();
    // The password dialog for the logged-on user (idle check, "Confirmar Senha").
    bool CheckPassword(LogonPrompt& prompt);
    const LogonState& state() const { return state_; }
    // The user name shown by the next dialog: the last one that logged on.
    const std::string& lastUser() const { return lastUser_; }

    // Looks up the application (again when the name changed) and locks every registered
    // component: the answer lists what the window layer sets.
    std::vector<std::pair<ComponentRef, ComponentDecision>> ApplyAppRights();
    // The logged-on user's rights on the registered components of one window.
    std::vector<std::pair<ComponentRef, ComponentDecision>> ApplyFormRights(const std::string& owner);
    // Whether every function is locked (after ApplyAppRights or a log-off, until a log-on).
    bool locked() const { return locked_; }
    // The decision for one component of a window; leave-alone when its function has no
    // permission row for the user.
    ComponentDecision decide(ComponentKind kind, std::string_view function) const;

    // The user's permission on a function; nothing when the function is not controlled for him.
    std::optional<Right> rightOf(std::string_view function) const;
    bool CanBeEnabled(std::string_view function) const;
    bool CanBeVisible(std::string_view function) const;
    // Whether the user may run a command (visible and enabled), true for a function that is
    // not controlled.
    bool mayUse(std::string_view function) const;
    // The user's permission rows by function text ("Função desconhecida" for a missing function).
    const std::map<std::string, Right>& rights() const { return rights_; }
    // Reads the logged-on user's rights again (after maintenance stored "Funções").
    void reloadRights();

    // Application identifier, looked up when not known yet (errors as in the log-on).
    std::int64_t application();

private:
    struct Member;
    std::optional<Member> findMember(const std::string& user, std::string& failure);
    // One answer of the password dialog: the member when the password is right and he is
    // enabled; otherwise nothing, `failure` set, and the growing pause taken.
    std::optional<Member> checkAnswer(const std::string& user, const std::string& password, std::string& failure);
    void requireLoggedOn() const;
    void clearState();
    void loadRights();
    [[noreturn]] void databaseFailure(const std::exception& e);

    db::ConnectParams params_;
    std::string appName_;
    int maxChances_ = 3;
    int idleTime_ = 5;
    std::string presetUser_;
    std::string lastUser_;
    std::unique_ptr<db::Session> session_;
    LogonState state_;
    std::int64_t appId_ = 0;
    std::string lookedUpApp_;
    std::map<std::string, Right> rights_;  // by function text
    std::map<std::string, Right> rightsByKey_;
    FunctionRegistry registry_;
    bool locked_ = false;
    std::map<std::string, int> failures_;  // refused log-ons by upper-cased user name
};

} // namespace zav::access
