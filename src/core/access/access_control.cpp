/*
 * Logs an application user on against the access tables and answers which functions that user may
 * use. application() resolves the application's id case-insensitively, caches it, and demands
 * exactly one administrator. Logon then asks the prompt up to maxChances_ times. checkAnswer gives
 * one answer for every failure and lengthens the pause per name, and loadRights fills the rights
 * maps. One lazily opened session is shared by all queries. A database error rolls the open
 * transaction back and is rethrown as EAACDatabase.
 */
#include "access/access_control.hpp"

#include "access/passwords.hpp"
#include "access/texts.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <cctype>
#include <thread>

namespace zav::access {

namespace {

using util::rtrim;

// Event callbacks are optional; an unset one is skipped.
void raise(const std::function<void()>& event) {
    if (event) event();
}

} // namespace

// One member: a row of the user table joined to the same user's row in the application-user table.
// A parent of -1 marks the administrator; application() requires exactly one such row.
struct AccessControl::Member {
    std::int64_t userId = 0;
    std::string name;
    std::int64_t parent = 0;
    std::string type;
    std::string pass;
    bool enabled = false;
    std::int64_t createdBy = 0;
};

AccessControl::AccessControl(db::ConnectParams connection, std::string appName)
    : params_(std::move(connection)), appName_(std::move(appName)) {}

AccessControl::~AccessControl() = default;

void AccessControl::setAppName(const std::string& name) {
    // Setting the same name is always accepted. Changing it is refused only while someone is
    // logged on.
    if (name == appName_) return;
    if (IsLoggedOn()) throw EAACProperty(texts::kPropAppName);
    appName_ = name;
}

void AccessControl::setConnectParams(const db::ConnectParams& p) {
    if (IsLoggedOn()) {
        if (p.database != params_.database) throw EAACProperty(texts::kPropIBDatabase);
        if (p.user != params_.user) throw EAACProperty(texts::kPropUser);
        if (p.password != params_.password) throw EAACProperty(texts::kPropPassword);
    }
    // A change of any connection field drops the session and the cached id, which belongs to the
    // old database. A charset change is allowed while logged on, but it still reconnects.
    if (p.database != params_.database || p.user != params_.user || p.password != params_.password ||
        p.charset != params_.charset) {
        disconnect();
        appId_ = 0;
    }
    params_ = p;
}

void AccessControl::setMaxChances(int chances) {
    // Accepted ranges are 1 to 10 chances and 0 to 999 minutes; a value outside them throws and
    // leaves the old value in place.
    if (chances < 1 || chances > 10) throw EAACProperty(texts::kMaxChancesRange);
    maxChances_ = chances;
}

void AccessControl::setIdleTime(int minutes) {
    if (minutes < 0 || minutes > 999) throw EAACProperty(texts::kIdleTimeRange);
    idleTime_ = minutes;
}

db::Session& AccessControl::session() {
    // Opened on first use and reused until disconnect() or a change of the connection.
    if (!session_) session_ = std::make_unique<db::Session>(params_);
    return *session_;
}

void AccessControl::disconnect() {
    if (session_ && session_->transaction().active()) session_->transaction().rollback();
    session_.reset();
}

void AccessControl::databaseFailure(const std::exception& e) {
    // A failing rollback is ignored so the original error is the one reported. This function never
    // returns normally: it throws after raising OnAACDBError, which is why its callers need no
    // return after calling it.
    try {
        if (session_ && session_->transaction().active()) session_->transaction().rollback();
    } catch (const std::exception&) {
        // The attachment is unusable; the failure below says so.
    }
    raise(events.OnAACDBError);
    throw EAACDatabase(texts::kDatabaseError, e.what());
}

std::int64_t AccessControl::application() {
    if (appName_.empty()) throw EAACNoApp(texts::kNoApp);
    // The cache is valid only while the id is nonzero and the name is the one it was looked up
    // for.
    if (appId_ != 0 && lookedUpApp_ == appName_) return appId_;
    try {
        db::Session& s = session();
        std::int64_t id = 0;
        {
            auto rs = s.query("select IDNT from TB_CA_APP where upper(NAME) = upper(:pNAME)", {{"pNAME", appName_}});
            if (!rs.next()) throw EAACAppNotFound(appName_ + ": " + texts::kAppNotFound);
            id = rs.integer(0);
        }
        {
            auto rs = s.query("select count(*) from TB_CA_AUSR where APPK = :pAPP and PRNT = -1", {{"pAPP", id}});
            // Zero administrators and several administrators are refused alike.
            if (!rs.next() || rs.integer(0) != 1) throw EAACNoAdmin(appName_ + ": " + texts::kNoAdmin);
        }
        appId_ = id;
        lookedUpApp_ = appName_;
        return id;
    } catch (const db::Error& e) {
        databaseFailure(e);
    }
}

// The name is matched case-insensitively. When several users match, the lowest IDNT wins. The
// query uses appId_, so application() must have run first. Each failure sets its own text, but
// checkAnswer replaces most of them before anyone sees it.
std::optional<AccessControl::Member> AccessControl::findMember(const std::string& user, std::string& failure) {
    if (user.empty()) {
        failure = texts::kNoUser;
        return std::nullopt;
    }
    db::Session& s = session();
    Member m;
    {
        auto rs = s.query("select IDNT, NAME from TB_CA_USR where upper(NAME) = upper(:pNAME) order by IDNT",
                          {{"pNAME", user}});
        if (!rs.next()) {
            failure = texts::kUserNotFound;
            return std::nullopt;
        }
        m.userId = rs.integer(0);
        m.name = rtrim(rs.text(1));
    }
    auto rs = s.query("select PRNT, TIPO, PASS, ENAB, CRBY from TB_CA_AUSR where APPK = :pAPP and USRK = :pUSR",
                      {{"pAPP", appId_}, {"pUSR", m.userId}});
    if (!rs.next()) {
        failure = texts::kAppUserNotFound;
        return std::nullopt;
    }
    m.parent = rs.integer(0);
    m.type = rtrim(rs.text(1));
    // The password is kept exactly as stored, not trimmed like the other text fields.
    m.pass = rs.text(2);
    m.enabled = rtrim(rs.text(3)) == "T";
    m.createdBy = rs.integer(4);
    return m;
}

namespace {
// A member without a stored password has none: only the empty password matches. Every answer
// costs one hash check, so the time taken does not tell a known name from an unknown one.
bool passwordMatches(const std::string* stored, const std::string& typed) {
    static const std::string unused = hashPassword("");
    // A name that was not found (null) never matches, not even with an empty password.
    if (!stored || stored->empty()) return verifyPassword(unused, typed) && stored && typed.empty();
    return verifyPassword(*stored, typed);
}

std::string nameKey(const std::string& user) {
    // Upper-cased so that "ana" and "ANA" share one failure count, just as the lookup ignores
    // case.
    std::string k = user;
    for (auto& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}
} // namespace

std::optional<AccessControl::Member> AccessControl::checkAnswer(const std::string& user, const std::string& password,
                                                                 std::string& failure) {
    auto m = findMember(user, failure);
    // An empty name returns the kNoUser text at once, without counting a failure or pausing.
    if (user.empty()) return std::nullopt;
    // Unknown name, name outside the application and wrong password give one answer, so that
    // names cannot be probed; a disabled member hears why only with his right password.
    if (m && isOldFormPassword(m->pass)) {
        // Stored by the earlier program: it cannot be checked, only replaced by the administrator.
        m.reset();
        failure = texts::kOldFormPassword;
    } else if (!passwordMatches(m ? &m->pass : nullptr, password)) {
        m.reset();
        failure = texts::kInvalidPassword;
    } else if (!m->enabled) {
        m.reset();
        failure = texts::kUserDisabled;
    }
    const std::string key = nameKey(user);
    if (m) {
        failures_.erase(key);
    } else {
        // Repeated failures for one name slow down: the base, then twice, four times ... up
        // to sixteen times it.
        const int n = std::min(++failures_[key], 5);
        const auto pause = failureDelayBase * (1 << (n - 1));
        if (failureSleep)
            failureSleep(pause);
        else
            std::this_thread::sleep_for(pause);
    }
    return m;
}

bool AccessControl::Logon(LogonPrompt& prompt, bool restart) {
    // With `restart`, the current user is logged off before the new attempt.
    if (restart && IsLoggedOn()) Logoff();
    raise(events.BeforeLogon);
    // Called outside the try below, so an application that cannot be resolved fails before any
    // prompt is shown.
    application();

    std::optional<Member> accepted;
    try {
        if (checkPass) {
            // The prompt offers the preset user, or otherwise the last user accepted, and then
            // whatever name was typed last.
            std::string user = presetUser_.empty() ? lastUser_ : presetUser_;
            for (int chances = maxChances_; chances > 0 && !accepted;) {
                state_.chancesLeft = chances;
                const auto answer = prompt.ask(user, false, chances);
                // A cancelled prompt ends the attempts without using up a chance, and leads to the
                // denial below.
                if (!answer) break;
                user = answer->user;
                std::string failure;
                auto m = checkAnswer(answer->user, answer->password, failure);
                if (m) {
                    accepted = std::move(m);
                } else {
                    --chances;
                    state_.chancesLeft = chances;
                    // The refusal is titled with the application's name only for a wrong password.
                    // The other texts carry the access-control title.
                    prompt.refused(failure, failure == texts::kInvalidPassword ? appName_ : texts::kControleDeAcesso);
                }
            }
        } else {
            // Without password checking, the preset user is accepted if found and enabled,
            // whatever password is stored.
            std::string failure;
            accepted = findMember(presetUser_, failure);
            if (accepted && !accepted->enabled) {
                accepted.reset();
                failure = texts::kUserDisabled;
            }
            if (!accepted) prompt.refused(failure, texts::kControleDeAcesso);
        }
        // The read transaction is committed so none stays open between calls.
        if (session().transaction().active()) session().transaction().commit();
    } catch (const db::Error& e) {
        databaseFailure(e);
    }

    // A denial does not throw. It locks, clears every trace of the earlier user and returns false.
    if (!accepted) {
        locked_ = true;
        clearState();
        raise(events.OnAccessDenied);
        return false;
    }
    state_.appId = appId_;
    state_.appName = appName_;
    state_.userId = accepted->userId;
    state_.userName = accepted->name;
    state_.type = accepted->type;
    state_.createdBy = accepted->createdBy;
    state_.parentId = accepted->parent;
    // Recorded so that callers can tell a member whose stored password is empty.
    state_.emptyPassword = accepted->pass.empty();
    lastUser_ = accepted->name;
    try {
        loadRights();
    } catch (const db::Error& e) {
        // A rights failure clears the state filled just above, so no half-made log-on remains.
        clearState();
        databaseFailure(e);
    }
    locked_ = false;
    raise(events.OnChangeUser);
    raise(events.AfterLogon);
    return true;
}

bool AccessControl::CheckPassword(LogonPrompt& prompt) {
    // Without a resolved application this throws EAACLogonFirst before the logged-on check.
    if (appId_ == 0) throw EAACLogonFirst(texts::kLogonFirst);
    requireLoggedOn();
    try {
        for (int chances = maxChances_; chances > 0;) {
            state_.chancesLeft = chances;
            const auto answer = prompt.ask(state_.userName, true, chances);
            if (!answer) break;
            std::string failure;
            if (checkAnswer(state_.userName, answer->password, failure)) {
                if (session().transaction().active()) session().transaction().commit();
                return true;
            }
            --chances;
            state_.chancesLeft = chances;
            prompt.refused(failure, failure == texts::kInvalidPassword ? appName_ : texts::kControleDeAcesso);
        }
    } catch (const db::Error& e) {
        databaseFailure(e);
    }
    // Running out of chances, or cancelling, logs the current user off entirely, as a denied
    // log-on does.
    locked_ = true;
    clearState();
    raise(events.OnAccessDenied);
    return false;
}

void AccessControl::Logoff() {
    requireLoggedOn();
    raise(events.BeforeLogoff);
    locked_ = true;
    clearState();
    raise(events.OnChangeUser);
    raise(events.AfterLogoff);
}

void AccessControl::clearState() {
    state_ = LogonState{};
    rights_.clear();
    rightsByKey_.clear();
}

void AccessControl::requireLoggedOn() const {
    if (!IsLoggedOn()) throw EAACNoAppUser(appName_ + ": " + texts::kNoActiveUser);
}

void AccessControl::loadRights() {
    rights_.clear();
    rightsByKey_.clear();
    db::Session& s = session();
    {
        auto rs = s.query("select p.VISI, p.ENAB, f.HINT, f.IDNT from TB_CA_PRMT p "
                          "left join TB_CA_FNCT f on f.IDNT = p.HNTK where p.APPK = :pAPP and p.USRK = :pUSR",
                          {{"pAPP", state_.appId}, {"pUSR", state_.userId}});
        while (rs.next()) {
            // A flag counts as set only when its trimmed text is "T". When two rows name the same
            // function, the later row wins.
            const Right r{rtrim(rs.text(0)) == "T", rtrim(rs.text(1)) == "T"};
            // A right whose function row is missing is stored under kFuncaoDesconhecida in rights_
            // only. It never enters rightsByKey_, so it affects no decision.
            const std::string text = rs.isNull(3) ? texts::kFuncaoDesconhecida : storedToFunctionText(rs.text(2));
            rights_[text] = r;
            if (!rs.isNull(3)) rightsByKey_[functionKey(text)] = r;
        }
    }
    if (s.transaction().active()) s.transaction().commit();
}

void AccessControl::reloadRights() {
    requireLoggedOn();
    try {
        loadRights();
    } catch (const db::Error& e) {
        databaseFailure(e);
    }
}

std::vector<std::pair<ComponentRef, ComponentDecision>> AccessControl::ApplyAppRights() {
    application();
    // This works before any log-on: it locks and gives every registered component the locked
    // decision for its kind.
    locked_ = true;
    std::vector<std::pair<ComponentRef, ComponentDecision>> out;
    for (auto& [text, c] : registry_.entries()) out.emplace_back(c, lockedDecision(c.kind));
    return out;
}

std::vector<std::pair<ComponentRef, ComponentDecision>> AccessControl::ApplyFormRights(const std::string& owner) {
    requireLoggedOn();
    std::vector<std::pair<ComponentRef, ComponentDecision>> out;
    // Only the components registered under `owner` are decided, each by the right of its own
    // function text.
    for (auto& [text, c] : registry_.entries(owner)) out.emplace_back(c, decide(c.kind, text));
    return out;
}

ComponentDecision AccessControl::decide(ComponentKind kind, std::string_view function) const {
    requireLoggedOn();
    const auto r = rightOf(function);
    // A function with no right row gets a default-constructed decision.
    return r ? decisionForRight(kind, *r) : ComponentDecision{};
}

std::optional<Right> AccessControl::rightOf(std::string_view function) const {
    const auto it = rightsByKey_.find(functionKey(function));
    if (it == rightsByKey_.end()) return std::nullopt;
    return it->second;
}

bool AccessControl::CanBeEnabled(std::string_view function) const {
    if (!IsLoggedOn()) throw EAACNoAppUser(texts::kCanBeEnabledNoUser);
    const auto r = rightOf(function);
    // A function without a right row is allowed. Only an explicit row with the flag off refuses
    // it. Being logged on is required, or this throws.
    return !r || r->enabled;
}

bool AccessControl::CanBeVisible(std::string_view function) const {
    if (!IsLoggedOn()) throw EAACNoAppUser(texts::kCanBeVisibleNoUser);
    const auto r = rightOf(function);
    return !r || r->visible;
}

bool AccessControl::mayUse(std::string_view function) const {
    // Both flags must allow the function. Like the two checks it calls, this throws when no one is
    // logged on.
    return CanBeVisible(function) && CanBeEnabled(function);
}

} // namespace zav::access
