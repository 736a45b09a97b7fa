/*
 * Backs user maintenance for the application of a logged-on AccessControl, on its database
 * session. Members are read from TB_CA_AUSR joined to TB_CA_USR, and their PRNT links form a tree
 * that limits what the active user may see and change. Users, passwords, the per-function rights
 * in TB_CA_PRMT and the functions in TB_CA_FNCT are changed inside inTransaction, which commits or
 * rolls back and reports failures as EAACMaintenance. Several readers commit the session's
 * transaction after querying. Insert, update and remove raise the AccessControl events only after
 * their commit.
 */
#include "access/user_maintenance.hpp"

#include "access/passwords.hpp"
#include "access/texts.hpp"
#include "db/charset.hpp"
#include "db/session.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace zav::access {

namespace {

using util::rtrim;
using util::trim;

// Flags are stored as "T" or "F". Readers compare the trimmed text with "T", so any other value
// reads as false.
const char* tf(bool b) { return b ? "T" : "F"; }

// An empty stored password matches only empty typed text. Any other value goes to verifyPassword,
// so an old-form value never matches.
bool passwordMatches(const std::string& stored, const std::string& typed) {
    if (stored.empty()) return typed.empty();
    return verifyPassword(stored, typed);
}

// An empty password is stored as an empty string, not as a hash, so the user stays without a
// password (hasPassword false).
std::string storedPassword(const std::string& password) { return password.empty() ? std::string() : hashPassword(password); }

// Reads one IDNT row from the named procedure and throws when it answers nothing. In this file it
// is called only with GETUSRIDNT and GETFNCTIDNT.
std::int64_t nextId(db::Transaction& tr, const char* procedure) {
    db::Statement st(tr, std::string("select IDNT from ") + procedure);
    auto rs = st.open();
    if (!rs.next()) throw Error(std::string("O gerador ") + procedure + " não respondeu.");
    return rs.integer(0);
}

// Answers 0 when the query returns no row.
std::int64_t count(db::Transaction& tr, const char* sql, const db::Params& params) {
    db::Statement st(tr, sql);
    for (const auto& [n, v] : params) st.set(n, v);
    auto rs = st.open();
    return rs.next() ? rs.integer(0) : 0;
}

void exec(db::Transaction& tr, const char* sql, const db::Params& params) {
    db::Statement st(tr, sql);
    for (const auto& [n, v] : params) st.set(n, v);
    st.execute();
}

// A name the database could not keep as typed (it would be stored with "?" and never be found
// by the name typed again) is refused before anything is stored.
void requireStorable(const std::string& text, const char* what) {
    if (const std::string refusal = db::unstorableName(text, what); !refusal.empty()) throw EAACMaintenance(refusal);
}

// A hidden function can never stay enabled: {visible=false, enabled=true} becomes {false, false}.
Right normalised(Right r) {
    if (!r.visible) r.enabled = false;
    return r;
}

} // namespace

// An unknown letter gives an empty text, which callers use to reject it.
std::string typeText(const std::string& letter) {
    if (letter == "A") return texts::kTipoAdministrador;
    if (letter == "M") return texts::kTipoGerente;
    if (letter == "O") return texts::kTipoOperador;
    if (letter == "Z") return texts::kTipoAutorizador;
    return {};
}

std::string typeLetter(const std::string& text) {
    for (const char* l : {"A", "M", "O", "Z"})
        if (typeText(l) == text) return l;
    return {};
}

// The three preconditions are checked only here: a logged-on user, a user with a password, and
// configured connection settings.
UserMaintenance::UserMaintenance(AccessControl& control, Confirm confirm) : ac_(control), confirm_(std::move(confirm)) {
    if (!ac_.IsLoggedOn()) throw EAACNoAppUser(ac_.appName() + ": " + texts::kNoActiveUser);
    if (ac_.state().emptyPassword)
        throw EAACMaintenance(std::string(texts::kManutencaoUsuarios) + ": o usuário ativo não tem senha.");
    if (ac_.connectParams().database.empty() || ac_.connectParams().user.empty())
        throw EAACMaintenance(std::string(texts::kManutencaoUsuarios) + ": a conexão do controle de acesso não está configurada.");
}

template <class F>
void UserMaintenance::inTransaction(const char* failureText, F&& body) {
    // This is the session's one transaction, which is also used for reads; whatever was read
    // before runs in the same transaction and commits with the body.
    db::Transaction& tr = ac_.session().transaction();
    try {
        body(tr);
        tr.commit();
    } catch (const EAACMaintenance&) {
        if (tr.active()) tr.rollback();
        throw;
    } catch (const std::exception& e) {
        try {
            if (tr.active()) tr.rollback();
        } catch (const std::exception&) {
            // The store failed either way; its own failure is the one reported.
        }
        throw EAACMaintenance(failureText, e.what());
    }
}

// One Member per TB_CA_AUSR row of this application. PASS is kept untrimmed so the stored hash
// passes on exactly as read. Nothing is committed here.
std::vector<UserMaintenance::Member> UserMaintenance::members() {
    std::vector<Member> out;
    auto rs = ac_.session().query(
        "select a.USRK, a.PRNT, a.CRBY, a.TIPO, a.PASS, a.ENAB, u.NAME, u.FULLNAME, u.CPF "
        "from TB_CA_AUSR a join TB_CA_USR u on u.IDNT = a.USRK where a.APPK = :pAPP",
        {{"pAPP", ac_.state().appId}});
    while (rs.next()) {
        Member m;
        m.id = rs.integer(0);
        m.parent = rs.integer(1);
        m.createdBy = rs.integer(2);
        m.type = rtrim(rs.text(3));
        m.pass = rs.text(4);
        m.active = rtrim(rs.text(5)) == "T";
        m.name = rtrim(rs.text(6));
        m.fullName = rtrim(rs.text(7));
        m.cpf = rtrim(rs.text(8));
        out.push_back(std::move(m));
    }
    return out;
}

// Collects, depth first, every member whose PRNT chain leads to id, without id itself. The seen
// set stops a row that is its own parent from being visited twice. Example: 1 (PRNT -1), 2 (PRNT
// 1), 3 (PRNT 2) gives below(all, 1) = [2, 3].
std::vector<std::int64_t> UserMaintenance::below(const std::vector<Member>& all, std::int64_t id) const {
    std::vector<std::int64_t> out;
    std::set<std::int64_t> seen{id};
    std::vector<std::int64_t> todo{id};
    while (!todo.empty()) {
        const auto p = todo.back();
        todo.pop_back();
        for (const auto& m : all) {
            if (m.parent == p && seen.insert(m.id).second) {
                out.push_back(m.id);
                todo.push_back(m.id);
            }
        }
    }
    return out;
}

// The reference points into all, which must outlive it. An id that is not a member throws
// kAppUserNotFound.
const UserMaintenance::Member& UserMaintenance::member(const std::vector<Member>& all, std::int64_t id) const {
    for (const auto& m : all)
        if (m.id == id) return m;
    throw EAACMaintenance(texts::kAppUserNotFound);
}

// The active user always counts as in the tree. Apart from the administrator (PRNT -1) and types A
// and M, no one reaches anyone else; those three reach everyone below them.
bool UserMaintenance::inTree(const std::vector<Member>& all, std::int64_t id) const {
    const auto& st = ac_.state();
    if (id == st.userId) return true;
    if (st.type != "A" && st.type != "M" && st.parentId != -1) return false;
    const auto b = below(all, st.userId);
    return std::find(b.begin(), b.end(), id) != b.end();
}

// Answers the rows the active user sees, depth first from himself, with each member's users sorted
// by name. A user who manages no one gets only his own row. The read is committed at the end.
std::vector<UserRecord> UserMaintenance::usersTree() {
    const auto all = members();
    std::map<std::int64_t, std::string> names;
    {
        // Names come from every TB_CA_USR row, not only this application's members, so a creator
        // or manager outside it still gets a name.
        auto rs = ac_.session().query("select IDNT, NAME from TB_CA_USR");
        while (rs.next()) names[rs.integer(0)] = rtrim(rs.text(1));
    }
    std::int64_t admin = 0;
    // The administrator is the member with PRNT -1. If there are several, the last one read wins;
    // if there is none, admin stays 0.
    for (const auto& m : all)
        if (m.parent == -1) admin = m.id;
    const std::int64_t root = ac_.state().userId;
    const bool manages = ac_.state().type == "A" || ac_.state().type == "M" || ac_.state().parentId == -1;

    std::vector<UserRecord> out;
    const auto record = [&](const Member& m, int depth) {
        UserRecord r;
        r.id = m.id;
        r.parent = m.parent;
        r.name = m.name;
        r.fullName = m.fullName;
        r.cpf = m.cpf;
        // The member with PRNT -1 shows as type "A" whatever his TIPO holds.
        r.type = m.parent == -1 ? "A" : m.type;
        r.createdBy = m.createdBy;
        // CRBY -1 shows as "AAC", and an id with no TB_CA_USR row shows as "---". count() is
        // checked first so operator[] never adds a name.
        r.creatorName = m.createdBy == -1 ? "AAC" : (names.count(m.createdBy) ? names[m.createdBy] : "---");
        r.managerName = names.count(m.parent) ? names[m.parent] : "---";
        // The active user's manager is hidden when he is the administrator or directly below him.
        // Example: administrator 1 and active user 5 with PRNT 1 give "---".
        if (m.id == root && (m.parent == -1 || m.parent == admin)) r.managerName = "---";
        r.active = m.active;
        r.hasPassword = !m.pass.empty();
        r.oldFormPassword = isOldFormPassword(m.pass);
        r.depth = depth;
        // Counted over all members, so this is true even when the users below are not shown.
        r.hasUsersBelow = std::any_of(all.begin(), all.end(), [&](const Member& o) { return o.parent == m.id; });
        return r;
    };
    std::function<void(const Member&, int)> walk = [&](const Member& m, int depth) {
        out.push_back(record(m, depth));
        if (!manages) return;
        std::vector<const Member*> kids;
        for (const auto& o : all)
            if (o.parent == m.id && o.id != m.id) kids.push_back(&o);
        std::sort(kids.begin(), kids.end(), [](const Member* a, const Member* b) { return a->name < b->name; });
        for (const Member* k : kids) walk(*k, depth + 1);
    };
    // Throws when the active user is not a member of the application.
    walk(member(all, root), 0);
    if (ac_.session().transaction().active()) ac_.session().transaction().commit();
    return out;
}

// Searches only the rows usersTree shows. The trimmed name is compared through functionKey on both
// sides.
std::optional<UserRecord> UserMaintenance::findUser(const std::string& name) {
    const auto key = functionKey(trim(name));
    for (auto& r : usersTree())
        if (functionKey(r.name) == key) return r;
    return std::nullopt;
}

// Id 0 means a user not yet stored, who may take any of the three types. Otherwise the current
// type comes first. An administrator keeps only his own type, and a manager with users below
// cannot leave Gerente.
std::vector<std::string> UserMaintenance::typeChoices(const UserRecord& u) {
    if (u.id == 0) return {texts::kTipoOperador, texts::kTipoGerente, texts::kTipoAutorizador};
    std::vector<std::string> out{typeText(u.type)};
    if (u.type == "O") out.insert(out.end(), {texts::kTipoGerente, texts::kTipoAutorizador});
    else if (u.type == "Z") out.insert(out.end(), {texts::kTipoGerente, texts::kTipoOperador});
    else if (u.type == "M" && !u.hasUsersBelow) out.insert(out.end(), {texts::kTipoOperador, texts::kTipoAutorizador});
    return out;
}

// Answers names. The user himself, everyone below him (which would make a loop) and operators or
// authorisers are left out. A new user or the active user gets only his current manager's name.
std::vector<std::string> UserMaintenance::managerChoices(const UserRecord& u) {
    const auto tree = usersTree();
    if (u.id == 0 || u.id == ac_.state().userId) return {u.managerName};
    const auto all = members();
    auto branch = below(all, u.id);
    branch.push_back(u.id);
    std::vector<std::string> out;
    for (const auto& r : tree) {
        if (std::find(branch.begin(), branch.end(), r.id) != branch.end()) continue;
        if (r.type == "O" || r.type == "Z") continue;
        out.push_back(r.name);
    }
    return out;
}

// False when the active user has no row. An empty stored password matches only empty text. The
// read is committed before the answer.
bool UserMaintenance::ownPasswordMatches(const std::string& typed) {
    const auto& st = ac_.state();
    std::string stored;
    bool found = false;
    {
        auto rs = ac_.session().query("select PASS from TB_CA_AUSR where APPK = :pAPP and USRK = :pUSR",
                                      {{"pAPP", st.appId}, {"pUSR", st.userId}});
        if (rs.next()) {
            stored = rs.text(0);
            found = true;
        }
    }
    if (ac_.session().transaction().active()) ac_.session().transaction().commit();
    return found && passwordMatches(stored, typed);
}

// The order of checks is: the current password, then a non-empty new password equal to its
// confirmation, then the hash, built before the transaction opens.
void UserMaintenance::changeOwnPassword(const std::string& current, const std::string& newPassword,
                                        const std::string& confirmation) {
    const auto& st = ac_.state();
    std::string stored;
    {
        auto rs = ac_.session().query("select PASS from TB_CA_AUSR where APPK = :pAPP and USRK = :pUSR",
                                      {{"pAPP", st.appId}, {"pUSR", st.userId}});
        if (!rs.next()) throw EAACMaintenance(texts::kAppUserNotFound);
        stored = rs.text(0);
    }
    if (!passwordMatches(stored, current)) throw EAACMaintenance(texts::kSenhaAtualNaoConfere);
    // An empty new password is refused here, so this path never leaves a user without a password.
    if (newPassword.empty() || newPassword != confirmation) throw EAACMaintenance(texts::kNovaSenhaNaoConfirmada);
    const std::string hash = hashPassword(newPassword);
    inTransaction(texts::kErroSenha, [&](db::Transaction& tr) {
        db::Statement up(tr, "update TB_CA_AUSR set PASS = :pPASS where APPK = :pAPP and USRK = :pUSR");
        up.set("pPASS", hash).set("pAPP", st.appId).set("pUSR", st.userId);
        // execute() answers the rows changed; 0 means the row is gone, which aborts with
        // kAppUserNotFound.
        if (up.execute() == 0) throw EAACMaintenance(texts::kAppUserNotFound);
    });
}

// Adds a member below manager, where 0 stands for the active user, and answers his TB_CA_USR id.
// Only types O, M and Z are accepted, so no second administrator can be added. Both names are
// checked before anything is stored.
std::int64_t UserMaintenance::insertUser(const NewUser& n) {
    const auto& st = ac_.state();
    const auto all = members();
    const std::int64_t manager = n.manager ? n.manager : st.userId;
    const std::string name = trim(n.name);
    if (name.empty()) throw EAACMaintenance(texts::kNoUser);
    requireStorable(name, "O nome do usuário");
    requireStorable(trim(n.fullName), "O nome completo");
    if (!inTree(all, manager))
        throw EAACMaintenance(texts::kErroIncluindo, "o gerente escolhido não está abaixo do usuário ativo");
    const Member& mgr = member(all, manager);
    // The manager must be the administrator (PRNT -1) or of type A or M.
    if (mgr.parent != -1 && mgr.type != "A" && mgr.type != "M")
        throw EAACMaintenance(texts::kErroIncluindo, "somente o Administrador e os Gerentes têm usuários abaixo deles");
    if (n.type != "O" && n.type != "M" && n.type != "Z")
        throw EAACMaintenance(texts::kErroIncluindo, "tipo de usuário inválido para um novo usuário: " + n.type);
    const std::string pass = storedPassword(n.password);

    std::int64_t person = 0;
    inTransaction(texts::kErroIncluindo, [&](db::Transaction& tr) {
        {
            db::Statement q(tr, "select IDNT from TB_CA_USR where NAME = :pNAME");
            q.set("pNAME", name);
            auto rs = q.open();
            if (rs.next()) person = rs.integer(0);
        }
        if (person != 0) {
            // This arrives unchanged after the rollback, because inTransaction rethrows
            // EAACMaintenance as it is.
            if (count(tr, "select count(*) from TB_CA_AUSR where APPK = :pAPP and USRK = :pUSR",
                      {{"pAPP", st.appId}, {"pUSR", person}}) > 0)
                throw EAACMaintenance(texts::kUsuarioJaExiste);
        } else {
            // The manager is checked in TB_CA_USR only when a new person row is made. The plain
            // Error arrives as kErroIncluindo with this detail.
            if (count(tr, "select count(*) from TB_CA_USR where IDNT = :pID", {{"pID", manager}}) == 0)
                throw Error("o gerente não está cadastrado");
            person = nextId(tr, "GETUSRIDNT");
            exec(tr, "insert into TB_CA_USR (IDNT, NAME, FULLNAME, CPF) values (:pID, :pNAME, :pFULL, :pCPF)",
                 {{"pID", person},
                  {"pNAME", name},
                  {"pFULL", trim(n.fullName)},
                  {"pCPF", n.cpf.empty() ? db::Value(db::Null{}) : db::Value(trim(n.cpf))}});
        }
        exec(tr,
             "insert into TB_CA_AUSR (APPK, USRK, PRNT, TIPO, PASS, ENAB, CRBY) "
             "values (:pAPP, :pUSR, :pPRNT, :pTIPO, :pPASS, :pENAB, :pCRBY)",
             {{"pAPP", st.appId},
              {"pUSR", person},
              {"pPRNT", manager},
              {"pTIPO", n.type},
              {"pPASS", pass},
              {"pENAB", std::string(tf(n.active))},
              {"pCRBY", st.userId}});
        // A new user starts with his manager's rights.
        exec(tr,
             "insert into TB_CA_PRMT (HNTK, APPK, USRK, VISI, ENAB) "
             "select HNTK, APPK, :pUSR, VISI, ENAB from TB_CA_PRMT where APPK = :pAPP and USRK = :pMGR",
             {{"pUSR", person}, {"pAPP", st.appId}, {"pMGR", manager}});
    });
    // The event comes only after a successful commit and carries the trimmed name.
    if (ac_.events.OnInsertUser) ac_.events.OnInsertUser(name);
    return person;
}

// Keyed by HNTK, which holds a TB_CA_FNCT IDNT. A function with no row is absent, and callers read
// it as Right{}.
std::map<std::int64_t, Right> UserMaintenance::rightsOf(std::int64_t userId) {
    std::map<std::int64_t, Right> out;
    auto rs = ac_.session().query("select HNTK, VISI, ENAB from TB_CA_PRMT where APPK = :pAPP and USRK = :pUSR",
                                  {{"pAPP", ac_.state().appId}, {"pUSR", userId}});
    while (rs.next()) out[rs.integer(0)] = Right{rtrim(rs.text(1)) == "T", rtrim(rs.text(2)) == "T"};
    return out;
}

// Each field left empty in ch keeps its old value. Answers false, storing nothing, when a rename
// is not confirmed, and true once stored.
bool UserMaintenance::updateUser(std::int64_t userId, const UserChanges& ch) {
    const auto& st = ac_.state();
    const auto all = members();
    if (!inTree(all, userId))
        throw EAACMaintenance(texts::kErroAtualizacaoUsuario, "o usuário não está abaixo do usuário ativo");
    const Member old = member(all, userId);
    const bool isRoot = userId == st.userId;
    UserRecord rec;
    // The row from usersTree supplies the shown type ("A" for the administrator) and hasUsersBelow
    // for typeChoices.
    for (const auto& r : usersTree())
        if (r.id == userId) rec = r;

    std::string name = ch.name ? trim(*ch.name) : old.name;
    // A name that trims to nothing keeps the old name instead of failing.
    if (name.empty()) name = old.name;
    const std::string fullName = ch.fullName ? trim(*ch.fullName) : old.fullName;
    if (ch.name) requireStorable(name, "O nome do usuário");
    if (ch.fullName) requireStorable(fullName, "O nome completo");
    const std::string cpf = ch.cpf ? trim(*ch.cpf) : old.cpf;
    const std::string oldType = rec.type;
    std::string type = ch.type ? *ch.type : oldType;
    // A new type must be among typeChoices. An unknown letter has an empty text, is never found,
    // and appears raw in the message.
    if (type != oldType) {
        const auto choices = typeChoices(rec);
        if (std::find(choices.begin(), choices.end(), typeText(type)) == choices.end())
            throw EAACMaintenance(texts::kErroAtualizacaoUsuario,
                                  "o tipo " + (typeText(type).empty() ? type : typeText(type)) + " não é permitido para " + old.name);
    }
    std::int64_t manager = ch.manager ? *ch.manager : old.parent;
    if (manager != old.parent) {
        const auto b = below(all, userId);
        // The new manager must be another user than the user himself, who is not the active user.
        // He must be in the active user's tree, not below the moved user (which would make a
        // loop), and be the administrator or of type A or M.
        const bool ok = !isRoot && manager != userId && inTree(all, manager) &&
                        std::find(b.begin(), b.end(), manager) == b.end() &&
                        (member(all, manager).parent == -1 || member(all, manager).type == "A" ||
                         member(all, manager).type == "M");
        if (!ok) throw EAACMaintenance(texts::kErroAtualizacaoUsuario, "gerente não permitido para " + old.name);
    }
    const bool active = ch.active.value_or(old.active);
    // The active user can neither deactivate himself nor set his own password here.
    if (isRoot && !active) throw EAACMaintenance(texts::kErroAtualizacaoUsuario, "o usuário ativo não pode ser desativado");
    if (isRoot && ch.password)
        throw EAACMaintenance(texts::kErroAtualizacaoUsuario, "o usuário ativo troca a própria senha em \"Senha\"");
    const bool renamed = name != old.name;
    if (renamed) {
        // TB_CA_USR is shared by all applications, so the new name must be free among all other
        // persons. The read is committed before throwing, since no inTransaction runs yet.
        if (count(ac_.session().transaction(), "select count(*) from TB_CA_USR where NAME = :pNAME and IDNT <> :pID",
                  {{"pNAME", name}, {"pID", userId}}) > 0) {
            ac_.session().transaction().commit();
            throw EAACMaintenance(texts::kUsuarioJaExiste);
        }
        // A missing callback counts as a refusal. The read is committed and nothing is stored.
        if (!confirm_ || !confirm_(texts::kPerguntaRenomear)) {
            ac_.session().transaction().commit();
            return false;
        }
    }
    // Was the new manager already above him? Then his rights stay as they are.
    bool managerAbove = false;
    // Walks up from the old manager and stops at PRNT -1 or 0, at a missing member or at a
    // self-parent row. Example: 1 ← 2 ← 3 ← user 4 moved from 3 to 1 tries 3, then 2, then 1, and
    // sets managerAbove, so no cut follows.
    for (std::int64_t p = old.parent; p > 0 && !managerAbove;) {
        if (p == manager) managerAbove = true;
        const auto it = std::find_if(all.begin(), all.end(), [&](const Member& m) { return m.id == p; });
        if (it == all.end() || it->parent == p) break;
        p = it->parent;
    }
    // A new empty password clears it, any other text is hashed, and with no change the stored
    // value is kept as read.
    const std::string pass = ch.password ? storedPassword(*ch.password) : old.pass;

    inTransaction(texts::kErroAtualizacaoUsuario, [&](db::Transaction& tr) {
        // The person row is written only when name, full name or CPF changed. A rename there shows
        // in every application.
        if (renamed || fullName != old.fullName || cpf != old.cpf)
            exec(tr, "update TB_CA_USR set NAME = :pNAME, FULLNAME = :pFULL, CPF = :pCPF where IDNT = :pID",
                 {{"pNAME", name},
                  {"pFULL", fullName},
                  {"pCPF", cpf.empty() ? db::Value(db::Null{}) : db::Value(cpf)},
                  {"pID", userId}});
        exec(tr,
             "update TB_CA_AUSR set TIPO = :pTIPO, PRNT = :pPRNT, ENAB = :pENAB, PASS = :pPASS "
             "where APPK = :pAPP and USRK = :pUSR",
             {{"pTIPO", type},
              {"pPRNT", manager},
              {"pENAB", std::string(tf(active))},
              {"pPASS", pass},
              {"pAPP", st.appId},
              {"pUSR", userId}});
        // For the user and everyone below him, each right is ANDed with the new manager's, and a
        // function the manager lacks becomes {F, F}. Example: own {T, T} under a manager with {T,
        // F} is written as {T, F}. Rows already within the limit are skipped.
        if (manager != old.parent && !managerAbove) {
            // Cut his rights, and those of everyone below him, down to the new manager's.
            const auto limit = rightsOf(manager);
            auto users = below(all, userId);
            users.push_back(userId);
            for (const auto u : users) {
                for (const auto& [h, r] : rightsOf(u)) {
                    const auto it = limit.find(h);
                    const Right m = it == limit.end() ? Right{} : it->second;
                    const Right cut{r.visible && m.visible, r.enabled && m.enabled};
                    if (cut == r) continue;
                    exec(tr,
                         "update TB_CA_PRMT set VISI = :pV, ENAB = :pE where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
                         {{"pV", std::string(tf(cut.visible))},
                          {"pE", std::string(tf(cut.enabled))},
                          {"pH", h},
                          {"pAPP", st.appId},
                          {"pUSR", u}});
                }
            }
        }
    });
    // The events are raised only after the commit; the type event gets the new name and both
    // letters.
    if (renamed && ac_.events.OnChangeUserName) ac_.events.OnChangeUserName(old.name, name);
    if (type != oldType && ac_.events.OnChangeUserType) ac_.events.OnChangeUserType(name, oldType, type);
    return true;
}

// Only a user below the active user can be removed. His rights and membership go; the TB_CA_USR
// row goes only when no other application still lists him. Answers false when the removal is not
// confirmed.
bool UserMaintenance::removeUser(std::int64_t userId) {
    const auto& st = ac_.state();
    const auto all = members();
    if (userId == st.userId || !inTree(all, userId))
        throw EAACMaintenance(texts::kErroExcluir, "somente usuários abaixo do usuário ativo podem ser excluídos");
    const std::string name = member(all, userId).name;
    if (!confirm_ || !confirm_(texts::kPerguntaExcluir)) {
        // This commits the reads before answering false.
        ac_.session().transaction().commit();
        return false;
    }
    inTransaction(texts::kErroExcluir, [&](db::Transaction& tr) {
        // Users still below him block the removal. The Error arrives as kErroExcluir with his
        // name.
        if (count(tr, "select count(*) from TB_CA_AUSR where APPK = :pAPP and PRNT = :pUSR",
                  {{"pAPP", st.appId}, {"pUSR", userId}}) > 0)
            throw Error("há usuários abaixo de " + name);
        exec(tr, "delete from TB_CA_PRMT where APPK = :pAPP and USRK = :pUSR", {{"pAPP", st.appId}, {"pUSR", userId}});
        exec(tr, "delete from TB_CA_AUSR where APPK = :pAPP and USRK = :pUSR", {{"pAPP", st.appId}, {"pUSR", userId}});
        if (count(tr, "select count(*) from TB_CA_AUSR where USRK = :pUSR", {{"pUSR", userId}}) == 0)
            exec(tr, "delete from TB_CA_USR where IDNT = :pUSR", {{"pUSR", userId}});
    });
    if (ac_.events.OnRemoveUser) ac_.events.OnRemoveUser(name);
    return true;
}

namespace {
// The texts of every stored function, keyed by IDNT, in the form storedToFunctionText gives them.
std::map<std::int64_t, std::string> functionTexts(db::Session& s) {
    std::map<std::int64_t, std::string> out;
    auto rs = s.query("select IDNT, HINT from TB_CA_FNCT");
    while (rs.next()) out[rs.integer(0)] = storedToFunctionText(rs.text(1));
    return out;
}
} // namespace

// The reference is the manager's rights, or the user's own for the active user. Rights above the
// reference are cut down and written back, so loading also repairs them. The list holds every
// function the reference grants anything, sorted by text.
std::vector<FunctionRight> UserMaintenance::loadRights(std::int64_t userId) {
    const auto& st = ac_.state();
    const auto all = members();
    if (!inTree(all, userId)) throw EAACMaintenance(texts::kErroDireitos, "o usuário não está abaixo do usuário ativo");
    const Member& m = member(all, userId);
    const auto own = rightsOf(userId);
    const auto reference = userId == st.userId ? own : rightsOf(m.parent);
    const auto names = functionTexts(ac_.session());
    const auto textOf = [&](std::int64_t h) {
        const auto it = names.find(h);
        return it == names.end() ? std::string(texts::kFuncaoDesconhecida) : it->second;
    };

    std::vector<FunctionRight> out;
    std::vector<std::pair<std::int64_t, Right>> cuts;
    for (const auto& [h, r] : own) {
        const auto it = reference.find(h);
        const Right ref = it == reference.end() ? Right{} : it->second;
        const Right cut{r.visible && ref.visible, r.enabled && ref.enabled};
        if (cut != r) cuts.emplace_back(h, cut);
        // A function the reference grants nothing is left out of the list, though its cut is still
        // written.
        if (!ref.visible && !ref.enabled) continue;
        out.push_back({h, textOf(h), cut, ref});
    }
    // Functions the manager holds but the user has no row for are listed with Right{} as his own.
    for (const auto& [h, ref] : reference) {
        if (own.count(h) || (!ref.visible && !ref.enabled)) continue;
        out.push_back({h, textOf(h), Right{}, ref});
    }
    // This also runs with no cuts, and then only commits the reads.
    inTransaction(texts::kErroDireitos, [&](db::Transaction& tr) {
        for (const auto& [h, r] : cuts)
            exec(tr, "update TB_CA_PRMT set VISI = :pV, ENAB = :pE where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
                 {{"pV", std::string(tf(r.visible))},
                  {"pE", std::string(tf(r.enabled))},
                  {"pH", h},
                  {"pAPP", st.appId},
                  {"pUSR", userId}});
    });
    std::sort(out.begin(), out.end(), [](const FunctionRight& a, const FunctionRight& b) { return a.text < b.text; });
    return out;
}

// Refuses the active user's own rights. loadRights runs first, which checks the tree and cuts the
// stored rights, so stored reflects them after the cut. Each change is matched by functionKey and
// must stay within the manager's reference.
void UserMaintenance::storeRights(std::int64_t userId, const std::vector<std::pair<std::string, Right>>& changes) {
    const auto& st = ac_.state();
    if (userId == st.userId)
        throw EAACMaintenance(texts::kErroDireitos, "os direitos são alterados somente para usuários abaixo do usuário ativo");
    const auto available = loadRights(userId);
    const auto all = members();
    // These are only the users below; the user himself is written after the loop.
    const auto users = below(all, userId);
    const auto stored = rightsOf(userId);

    std::vector<std::pair<std::int64_t, Right>> resolved;
    for (const auto& [text, wanted] : changes) {
        const auto it = std::find_if(available.begin(), available.end(),
                                     [&](const FunctionRight& f) { return functionKey(f.text) == functionKey(text); });
        if (it == available.end()) throw EAACMaintenance(texts::kErroDireitos, "função não disponível: " + text);
        if (wanted.enabled && !wanted.visible)
            throw EAACMaintenance(texts::kErroDireitos, "uma função oculta não pode ficar habilitada: " + text);
        if ((wanted.visible && !it->reference.visible) || (wanted.enabled && !it->reference.enabled))
            throw EAACMaintenance(texts::kErroDireitos, "o direito excede o do gerente: " + text);
        resolved.emplace_back(it->function, normalised(wanted));
    }
    inTransaction(texts::kErroDireitos, [&](db::Transaction& tr) {
        for (const auto& [h, r] : resolved) {
            const auto s = stored.find(h);
            const Right before = s == stored.end() ? Right{} : s->second;
            // Taking visibility away also disables the function for everyone below. Taking only
            // the enabled flag leaves their visibility alone. Granting a right never reaches those
            // below.
            const bool takeV = before.visible && !r.visible;
            const bool takeE = before.enabled && !r.enabled;
            for (const auto u : users) {
                if (takeV)
                    exec(tr, "update TB_CA_PRMT set VISI = 'F', ENAB = 'F' where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
                         {{"pH", h}, {"pAPP", st.appId}, {"pUSR", u}});
                else if (takeE)
                    exec(tr, "update TB_CA_PRMT set ENAB = 'F' where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
                         {{"pH", h}, {"pAPP", st.appId}, {"pUSR", u}});
            }
            const db::Params p{{"pV", std::string(tf(r.visible))},
                               {"pE", std::string(tf(r.enabled))},
                               {"pH", h},
                               {"pAPP", st.appId},
                               {"pUSR", userId}};
            // A function the user had no row for gets a new row.
            if (s == stored.end())
                exec(tr, "insert into TB_CA_PRMT (HNTK, APPK, USRK, VISI, ENAB) values (:pH, :pAPP, :pUSR, :pV, :pE)", p);
            else
                exec(tr, "update TB_CA_PRMT set VISI = :pV, ENAB = :pE where HNTK = :pH and APPK = :pAPP and USRK = :pUSR", p);
        }
    });
}

// Only the member with PRNT -1 passes; type "A" alone is not enough.
void UserMaintenance::requireAdministrator() const {
    if (ac_.state().parentId != -1)
        throw EAACMaintenance(texts::kErroFuncoes, "somente o Administrador da Aplicação controla as funções");
}

// Lists the administrator's own rights rows, with the reference equal to his own right. The left
// join lets a row with no function still appear, as kFuncaoDesconhecida. The read is committed.
std::vector<FunctionRight> UserMaintenance::storedFunctions() {
    requireAdministrator();
    const auto& st = ac_.state();
    std::vector<FunctionRight> out;
    {
        auto rs = ac_.session().query("select p.HNTK, p.VISI, p.ENAB, f.HINT, f.IDNT from TB_CA_PRMT p "
                                      "left join TB_CA_FNCT f on f.IDNT = p.HNTK where p.APPK = :pAPP and p.USRK = :pUSR",
                                      {{"pAPP", st.appId}, {"pUSR", st.userId}});
        while (rs.next()) {
            const Right r{rtrim(rs.text(1)) == "T", rtrim(rs.text(2)) == "T"};
            out.push_back({rs.integer(0), rs.isNull(4) ? std::string(texts::kFuncaoDesconhecida) : storedToFunctionText(rs.text(3)),
                           r, r});
        }
    }
    ac_.session().transaction().commit();
    std::sort(out.begin(), out.end(), [](const FunctionRight& a, const FunctionRight& b) { return a.text < b.text; });
    return out;
}

// Applies the changes in order in one transaction, so any failure undoes them all. reloadRights
// then runs only after the commit, so the running control sees the new rights.
void UserMaintenance::storeFunctions(const std::vector<FunctionChange>& changes) {
    requireAdministrator();
    const auto& st = ac_.state();
    const auto all = members();

    // The stored function of a text (compared without regard to case), 0 when none.
    const auto findFunction = [](db::Transaction& tr, const std::string& text) -> std::int64_t {
        db::Statement q(tr, "select IDNT from TB_CA_FNCT where upper(HINT) = upper(:pHINT)");
        q.set("pHINT", functionTextToStored(text));
        auto rs = q.open();
        return rs.next() ? rs.integer(0) : 0;
    };
    // The function must exist and the administrator must have a row for it in this application;
    // otherwise the change fails as "função não controlada".
    const auto controlled = [&](db::Transaction& tr, const std::string& text) -> std::int64_t {
        const auto h = findFunction(tr, text);
        if (h == 0 || count(tr, "select count(*) from TB_CA_PRMT where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
                            {{"pH", h}, {"pAPP", st.appId}, {"pUSR", st.userId}}) == 0)
            throw Error("função não controlada: " + text);
        return h;
    };
    // The stored right defaults to Right{} when the administrator has no row. Whatever he loses is
    // also taken from every other user of this application.
    const auto adminRight = [&](db::Transaction& tr, std::int64_t h, Right r) {
        r = normalised(r);
        Right before;
        {
            db::Statement q(tr, "select VISI, ENAB from TB_CA_PRMT where HNTK = :pH and APPK = :pAPP and USRK = :pUSR");
            q.set("pH", h).set("pAPP", st.appId).set("pUSR", st.userId);
            auto rs = q.open();
            if (rs.next()) before = Right{rtrim(rs.text(0)) == "T", rtrim(rs.text(1)) == "T"};
        }
        // Everyone else is below the administrator: what he loses, they lose.
        if (before.visible && !r.visible)
            exec(tr, "update TB_CA_PRMT set VISI = 'F', ENAB = 'F' where HNTK = :pH and APPK = :pAPP and USRK <> :pUSR",
                 {{"pH", h}, {"pAPP", st.appId}, {"pUSR", st.userId}});
        else if (before.enabled && !r.enabled)
            exec(tr, "update TB_CA_PRMT set ENAB = 'F' where HNTK = :pH and APPK = :pAPP and USRK <> :pUSR",
                 {{"pH", h}, {"pAPP", st.appId}, {"pUSR", st.userId}});
        exec(tr, "update TB_CA_PRMT set VISI = :pV, ENAB = :pE where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
             {{"pV", std::string(tf(r.visible))}, {"pE", std::string(tf(r.enabled))}, {"pH", h}, {"pAPP", st.appId},
              {"pUSR", st.userId}});
    };
    // The TB_CA_FNCT row is deleted only when no application at all has rights rows for it.
    const auto dropIfUnused = [&](db::Transaction& tr, std::int64_t h) {
        if (count(tr, "select count(*) from TB_CA_PRMT where HNTK = :pH", {{"pH", h}}) == 0)
            exec(tr, "delete from TB_CA_FNCT where IDNT = :pH", {{"pH", h}});
    };

    inTransaction(texts::kErroFuncoes, [&](db::Transaction& tr) {
        for (const auto& c : changes) {
            switch (c.kind) {
            case FunctionChange::Kind::TakeIn: {
                const std::string text = functionText(c.text);
                if (text.empty()) throw Error("função sem texto");
                requireStorable(text, "O texto da função");
                std::int64_t h = findFunction(tr, text);
                if (h == 0) {
                    h = nextId(tr, "GETFNCTIDNT");
                    exec(tr, "insert into TB_CA_FNCT (IDNT, HINT) values (:pH, :pHINT)",
                         {{"pH", h}, {"pHINT", functionTextToStored(text)}});
                }
                // A function this application already controls only gets the administrator's right
                // set.
                if (count(tr, "select count(*) from TB_CA_PRMT where HNTK = :pH and APPK = :pAPP", {{"pH", h}, {"pAPP", st.appId}}) >
                    0) {
                    adminRight(tr, h, c.right);
                    break;
                }
                const Right r = normalised(c.right);
                // A function new to the application gets a row for every member. Only the
                // administrator receives the chosen right; everyone else starts at {F, F}.
                for (const auto& m : all) {
                    const bool admin = m.id == st.userId;
                    exec(tr, "insert into TB_CA_PRMT (HNTK, APPK, USRK, VISI, ENAB) values (:pH, :pAPP, :pUSR, :pV, :pE)",
                         {{"pH", h}, {"pAPP", st.appId}, {"pUSR", m.id},
                          {"pV", std::string(tf(admin && r.visible))}, {"pE", std::string(tf(admin && r.enabled))}});
                }
                break;
            }
            case FunctionChange::Kind::TakeOut: {
                const auto h = controlled(tr, c.text);
                // Removes the function's rows for every user of this application, then the
                // function itself if nothing else uses it.
                exec(tr, "delete from TB_CA_PRMT where HNTK = :pH and APPK = :pAPP", {{"pH", h}, {"pAPP", st.appId}});
                dropIfUnused(tr, h);
                break;
            }
            case FunctionChange::Kind::Rename: {
                const auto h = controlled(tr, c.text);
                const std::string text = renamedFunctionText(c.newText);
                if (text.empty()) throw Error("função sem texto");
                requireStorable(text, "O texto da função");
                const auto other = findFunction(tr, text);
                // Merging into another stored function: a member who already has a row for it
                // keeps that row and loses the old one, and anyone else's row is moved over.
                // Example: member 3 with rows for both keeps the one for other.
                if (other != 0 && other != h) {
                    // Another stored function has that text: the rights move to it.
                    for (const auto& m : all) {
                        const db::Params key{{"pH", h}, {"pAPP", st.appId}, {"pUSR", m.id}};
                        if (count(tr, "select count(*) from TB_CA_PRMT where HNTK = :pO and APPK = :pAPP and USRK = :pUSR",
                                  {{"pO", other}, {"pAPP", st.appId}, {"pUSR", m.id}}) > 0)
                            exec(tr, "delete from TB_CA_PRMT where HNTK = :pH and APPK = :pAPP and USRK = :pUSR", key);
                        else
                            exec(tr, "update TB_CA_PRMT set HNTK = :pO where HNTK = :pH and APPK = :pAPP and USRK = :pUSR",
                                 {{"pO", other}, {"pH", h}, {"pAPP", st.appId}, {"pUSR", m.id}});
                    }
                    dropIfUnused(tr, h);
                } else {
                    // TB_CA_FNCT is not per application, so the new text shows everywhere the
                    // function is used.
                    exec(tr, "update TB_CA_FNCT set HINT = :pHINT where IDNT = :pH",
                         {{"pHINT", functionTextToStored(text)}, {"pH", h}});
                }
                break;
            }
            case FunctionChange::Kind::SetRight: adminRight(tr, controlled(tr, c.text), c.right); break;
            }
        }
    });
    ac_.reloadRights();
}

// Answers the rights rows of one function text, restricted to the users usersTree shows and in its
// order. Users with no row are left out. The reads are committed.
std::vector<std::pair<UserRecord, Right>> UserMaintenance::functionUsers(const std::string& text) {
    const auto tree = usersTree();
    std::map<std::int64_t, Right> rows;
    {
        auto rs = ac_.session().query(
            "select p.USRK, p.VISI, p.ENAB from TB_CA_PRMT p join TB_CA_FNCT f on f.IDNT = p.HNTK "
            "where p.APPK = :pAPP and upper(f.HINT) = upper(:pHINT)",
            {{"pAPP", ac_.state().appId}, {"pHINT", functionTextToStored(functionText(text))}});
        while (rs.next()) rows[rs.integer(0)] = Right{rtrim(rs.text(1)) == "T", rtrim(rs.text(2)) == "T"};
    }
    if (ac_.session().transaction().active()) ac_.session().transaction().commit();
    std::vector<std::pair<UserRecord, Right>> out;
    for (const auto& u : tree)
        if (const auto it = rows.find(u.id); it != rows.end()) out.emplace_back(u, it->second);
    return out;
}

} // namespace zav::access
