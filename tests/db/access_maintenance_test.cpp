// Every store of user maintenance, checked on the rows it leaves, failures included.
#include "access/access_control.hpp"
#include "access/passwords.hpp"
#include "access/texts.hpp"
#include "access/user_maintenance.hpp"
#include "access/users.hpp"
#include "db/session.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::access;

// Gives its one answer on the first ask and nullopt on every later one. A wrong answer therefore
// ends the log-on after a single refusal.
class Prompt : public LogonPrompt {
public:
    Prompt(std::string u, std::string p) : a_{std::move(u), std::move(p)} {}
    std::optional<Answer> ask(const std::string&, bool, int) override {
        if (asked_) return std::nullopt;
        asked_ = true;
        return a_;
    }
    void refused(const std::string&, const std::string&) override {}

private:
    Answer a_;
    bool asked_ = false;
};

// Each test starts logged on as Admin with a UserMaintenance ready. `events` and `questions`
// collect what the code under test reported or asked.
class Maintenance : public test::FullDatabaseTest {
protected:
    std::unique_ptr<AccessControl> ac;
    std::unique_ptr<UserMaintenance> m;
    // The reply the confirmation callback gives. Tests set it to false to decline a question.
    bool answer = true;
    std::vector<std::string> questions, events;

    void SetUp() override {
        createAdministrator(s, kAppName, "Admin", "segredo");
        logOn("Admin", "segredo");
    }
    // Drops the maintenance object before replacing the access control it was built on, so it
    // never refers to a destroyed one. The ASSERT returns early on a failed log-on, leaving `m`
    // empty.
    void logOn(const std::string& user, const std::string& password) {
        m.reset();
        ac = std::make_unique<AccessControl>(params(), kAppName);
        Prompt p(user, password);
        ASSERT_TRUE(ac->Logon(p)) << user;
        ac->events.OnInsertUser = [this](const std::string& u) { events.push_back("insert " + u); };
        ac->events.OnRemoveUser = [this](const std::string& u) { events.push_back("remove " + u); };
        ac->events.OnChangeUserName = [this](const std::string& o, const std::string& n) {
            events.push_back("rename " + o + " " + n);
        };
        ac->events.OnChangeUserType = [this](const std::string& u, const std::string& o, const std::string& n) {
            events.push_back("type " + u + " " + o + " " + n);
        };
        m = std::make_unique<UserMaintenance>(*ac, [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        });
    }
    // Each user's password is his name followed by "-pw". A manager of 0 leaves the choice of
    // parent to insertUser.
    std::int64_t add(const std::string& name, const char* type = "O", std::int64_t manager = 0) {
        NewUser n;
        n.name = name;
        n.password = name + "-pw";
        n.type = type;
        n.manager = manager;
        return m->insertUser(n);
    }
    std::int64_t count(const std::string& sql, const db::Params& p = {}) {
        auto rs = s.query(sql, p);
        rs.next();
        const auto n = rs.integer(0);
        rs.close();
        s.commit();
        return n;
    }
    std::string value(const std::string& sql, const db::Params& p = {}) {
        auto rs = s.query(sql, p);
        const std::string v = util::rtrim(rs.next() ? rs.text(0) : "<none>");
        rs.close();
        s.commit();
        return v;
    }
    // Visible and enabled flags of a user's right as two letters, such as "TF".
    std::string right(std::int64_t user, const std::string& function) {
        return value("select p.VISI || p.ENAB from TB_CA_PRMT p join TB_CA_FNCT f on f.IDNT = p.HNTK "
                     "where p.USRK = :u and f.HINT = :h",
                     {{"u", user}, {"h", function}});
    }
    void takeIn(const std::string& text, Right r) {
        m->storeFunctions({FunctionChange{FunctionChange::Kind::TakeIn, text, {}, r}});
    }
    std::int64_t users() { return count("select count(*) from TB_CA_USR"); }
    // Total rows across the four access tables. expectRefused compares it before and after to show
    // that a refused store left nothing behind.
    std::int64_t rows() {
        return count("select (select count(*) from TB_CA_USR) + (select count(*) from TB_CA_AUSR) + "
                     "(select count(*) from TB_CA_PRMT) + (select count(*) from TB_CA_FNCT) from RDB$DATABASE");
    }
    // Requires f to throw EAACMaintenance with exactly `message` and to leave the row count
    // unchanged.
    template <class F>
    void expectRefused(F&& f, const char* message) {
        const auto before = rows();
        try {
            f();
            ADD_FAILURE() << "accepted; expected " << message;
        } catch (const EAACMaintenance& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_EQ(rows(), before) << message;
    }
};

// The operator copies his manager's rights exactly: TF where the manager is visible-only, TT where
// he has full use.
TEST_F(Maintenance, NewUsersStartWithTheirManagersRights) {
    takeIn("2.99 Importar DTS", {true, true});
    takeIn("2.8 Gerar Reduzida", {true, true});
    const auto gerente = add("gerente", "M");
    // Before the manager's rights are cut, rows for him exist as F/F; give him a visible-only right.
    m->storeRights(gerente, {{"2.99 Importar DTS", {true, false}}, {"2.8 Gerar Reduzida", {true, true}}});
    const auto op = add("operador", "O", gerente);
    EXPECT_EQ(right(op, "2.99 Importar DTS"), "TF");
    EXPECT_EQ(right(op, "2.8 Gerar Reduzida"), "TT");
    EXPECT_EQ(value("select TIPO || ENAB || PRNT from TB_CA_AUSR where USRK = :u", {{"u", op}}),
              "OT" + std::to_string(gerente));
    // CRBY records the logged-on administrator, not the manager.
    EXPECT_EQ(value("select CRBY from TB_CA_AUSR where USRK = :u", {{"u", op}}), std::to_string(ac->state().userId));
    const std::string pass = value("select PASS from TB_CA_AUSR where USRK = :u", {{"u", op}});
    EXPECT_TRUE(verifyPassword(pass, "operador-pw"));
    EXPECT_EQ(pass.find("operador-pw"), std::string::npos);
    // OnInsertUser fired once per insert, in order.
    EXPECT_EQ(events, (std::vector<std::string>{"insert gerente", "insert operador"}));
}

TEST_F(Maintenance, InsertRefusalsLeaveNothingBehind) {
    const auto op = add("operador");
    expectRefused([&] { add("operador"); }, "Este Usuário já existe");
    // A user cannot be placed below an operator.
    expectRefused([&] { add("abaixo", "O", op); }, "Erro: Incluindo usuário");   // below an operator
    // Type A is refused as a second administrator.
    expectRefused([&] { add("chefe", "A"); }, "Erro: Incluindo usuário");       // a second administrator
    // A name of blanks only counts as no name.
    expectRefused([&] { add("   "); }, "Nenhum Usuário foi especificado");
    NewUser bad;
    bad.name = "cpf";
    // The insert fails part way. The unchanged row count shows the earlier rows of the same insert
    // were undone.
    bad.cpf = "123456789012345";  // longer than its column: the insert fails half way
    expectRefused([&] { m->insertUser(bad); }, "Erro: Incluindo usuário");
}

TEST_F(Maintenance, AUserOfAnotherApplicationJoinsInsteadOfANewPerson) {
    // A second application whose administrator "visitante" already exists as a person.
    s.exec("insert into TB_CA_APP (IDNT, NAME) values (GEN_ID(GETAPPIDNT, 1), 'OUTRA')");
    createAdministrator(s, "OUTRA", "visitante", "v");
    const auto before = users();
    // The existing person gains a membership here instead of a second TB_CA_USR row, so the user
    // count stays and he now has two memberships.
    const auto id = add("visitante");
    EXPECT_EQ(users(), before);
    EXPECT_EQ(count("select count(*) from TB_CA_AUSR where USRK = :u", {{"u", id}}), 2);

    // Removing him from this application keeps the person; from his last one, not.
    ASSERT_TRUE(m->removeUser(id));
    EXPECT_EQ(count("select count(*) from TB_CA_USR where IDNT = :u", {{"u", id}}), 1);
    const auto solo = add("solo");
    ASSERT_TRUE(m->removeUser(solo));
    EXPECT_EQ(count("select count(*) from TB_CA_USR where IDNT = :u", {{"u", solo}}), 0);
    EXPECT_EQ(events.back(), "remove solo");
}

TEST_F(Maintenance, RemovalRefusedWhileUsersAreBelow) {
    takeIn("2.99 Importar DTS", {true, true});
    const auto g = add("gerente", "M");
    add("operador", "O", g);
    // A manager with a user below him cannot be removed, nor can the logged-on administrator
    // himself.
    expectRefused([&] { m->removeUser(g); }, "Erro: Este usuário não foi excluído");
    expectRefused([&] { m->removeUser(ac->state().userId); }, "Erro: Este usuário não foi excluído");
    answer = false;  // the question declined: nothing happens
    EXPECT_FALSE(m->removeUser(g));
    // The confirmation is asked before removal, and declining it returns false without deleting.
    EXPECT_EQ(questions.back(), "Este usuário não terá mais acesso a esta aplicação");
    EXPECT_EQ(count("select count(*) from TB_CA_AUSR where USRK = :u", {{"u", g}}), 1);
}

TEST_F(Maintenance, OwnPassword) {
    // Wrong current password, then a confirmation that differs: both refused with no row changed.
    expectRefused([&] { m->changeOwnPassword("errada", "nova", "nova"); }, "Senha atual não confere");
    expectRefused([&] { m->changeOwnPassword("segredo", "nova", "outra"); }, "Nova senha não foi confirmada");
    m->changeOwnPassword("segredo", "nova", "nova");
    // A fresh AccessControl proves the new password was stored. Each Prompt answers once, so the
    // old password fails after one try.
    AccessControl again(params(), kAppName);
    Prompt old("Admin", "segredo");
    EXPECT_FALSE(again.Logon(old));
    Prompt fresh("Admin", "nova");
    EXPECT_TRUE(again.Logon(fresh));
}

TEST_F(Maintenance, CurrentPasswordCheckAndWhoHoldsAFunction) {
    EXPECT_TRUE(m->ownPasswordMatches("segredo"));
    // The comparison is case-sensitive, and an empty password does not match.
    EXPECT_FALSE(m->ownPasswordMatches("Segredo"));
    EXPECT_FALSE(m->ownPasswordMatches(""));

    takeIn("F1", {true, true});
    const auto g = add("g", "M");
    m->storeRights(g, {{"F1", {true, false}}});
    const auto o = add("o", "O", g);
    add("sem");  // taken in before him: no row for F1
    s.exec("delete from TB_CA_PRMT where USRK = (select IDNT from TB_CA_USR where NAME = 'sem')");
    std::vector<std::string> seen;
    for (const auto& [u, r] : m->functionUsers("f1|dica longa"))  // case and long hint do not matter
        seen.push_back(u.name + ":" + (r.visible ? "V" : "-") + (r.enabled ? "E" : "-"));
    // Only users holding a row for the function are listed, with their flags. F2, never taken in,
    // gives an empty list.
    EXPECT_EQ(seen, (std::vector<std::string>{"Admin:VE", "g:V-", "o:V-"}));
    EXPECT_TRUE(m->functionUsers("F2").empty());
    (void)o;
}

TEST_F(Maintenance, RenameAndTypeChange) {
    const auto op = add("operador");
    add("outro");
    expectRefused([&] {
        UserChanges c;
        c.name = "outro";
        m->updateUser(op, c);
    }, "Este Usuário já existe");

    UserChanges rename;
    // The name is trimmed before storing: "  renomeado " is stored as "renomeado".
    rename.name = "  renomeado ";
    answer = false;
    // Declining the question, which warns of a change in every application, leaves the name as it
    // was.
    EXPECT_FALSE(m->updateUser(op, rename));
    EXPECT_EQ(questions.back(), "O nome do usuário será modificado em todas as aplicações");
    EXPECT_EQ(value("select NAME from TB_CA_USR where IDNT = :u", {{"u", op}}), "operador");
    answer = true;
    EXPECT_TRUE(m->updateUser(op, rename));
    EXPECT_EQ(value("select NAME from TB_CA_USR where IDNT = :u", {{"u", op}}), "renomeado");
    EXPECT_EQ(events.back(), "rename operador renomeado");

    UserChanges toZ;
    toZ.type = "Z";
    // A change to type Z is stored, and OnChangeUserType reports the user with his old and new
    // types.
    EXPECT_TRUE(m->updateUser(op, toZ));
    EXPECT_EQ(value("select TIPO from TB_CA_AUSR where USRK = :u", {{"u", op}}), "Z");
    EXPECT_EQ(events.back(), "type renomeado O Z");

    // A manager with users below keeps his type; the administrator keeps his.
    const auto g = add("gerente", "M");
    add("sub", "O", g);
    UserChanges toO;
    toO.type = "O";
    expectRefused([&] { m->updateUser(g, toO); }, "Erro: Atualização de usuário");
    expectRefused([&] { m->updateUser(ac->state().userId, toO); }, "Erro: Atualização de usuário");
    UserChanges off;
    off.active = false;
    expectRefused([&] { m->updateUser(ac->state().userId, off); }, "Erro: Atualização de usuário");
}

// g3 starts under g1 and inherits TT on both functions. Moving him under g2 cuts his rights, and
// those of op below him, to g2's: F1 TF, F2 FF.
TEST_F(Maintenance, ManagerChangeCutsRightsDownTheBranch) {
    takeIn("F1", {true, true});
    takeIn("F2", {true, true});
    const auto g1 = add("g1", "M");
    const auto g2 = add("g2", "M");
    m->storeRights(g1, {{"F1", {true, true}}, {"F2", {true, true}}});
    m->storeRights(g2, {{"F1", {true, false}}, {"F2", {false, false}}});
    const auto g3 = add("g3", "M", g1);
    const auto op = add("op", "O", g3);
    EXPECT_EQ(right(op, "F2"), "TT");

    UserChanges move;
    move.manager = g2;
    ASSERT_TRUE(m->updateUser(g3, move));
    for (const auto u : {g3, op}) {
        EXPECT_EQ(right(u, "F1"), "TF");
        EXPECT_EQ(right(u, "F2"), "FF");
    }
    // A manager cannot move below his own branch.
    UserChanges loop;
    // Placing g3 under op, who is below g3, would form a loop and is refused.
    loop.manager = op;
    expectRefused([&] { m->updateUser(g3, loop); }, "Erro: Atualização de usuário");
}

TEST_F(Maintenance, RightsCascadeAndNeverExceedTheReference) {
    takeIn("F1", {true, true});
    const auto g = add("g", "M");
    m->storeRights(g, {{"F1", {true, true}}});
    const auto o = add("o", "O", g);
    EXPECT_EQ(right(o, "F1"), "TT");

    // Taking visibility from the manager takes it from everyone below him.
    m->storeRights(g, {{"F1", {false, false}}});
    EXPECT_EQ(right(g, "F1"), "FF");
    EXPECT_EQ(right(o, "F1"), "FF");

    // A user below may not get more than his manager's right: FF leaves nothing to give.
    expectRefused([&] { m->storeRights(o, {{"F1", {true, false}}}); }, "Erro: Atualização de direitos");
    m->storeRights(g, {{"F1", {true, false}}});
    // Enabled without visible is refused.
    expectRefused([&] { m->storeRights(g, {{"F1", {false, true}}}); }, "Erro: Atualização de direitos");
    expectRefused([&] { m->storeRights(o, {{"F1", {true, true}}}); }, "Erro: Atualização de direitos");
    m->storeRights(o, {{"F1", {true, false}}});
    EXPECT_EQ(right(o, "F1"), "TF");
    // A function never taken in cannot be granted, nor can the administrator's own rights be
    // edited.
    expectRefused([&] { m->storeRights(o, {{"Inexistente", {true, false}}}); }, "Erro: Atualização de direitos");
    expectRefused([&] { m->storeRights(ac->state().userId, {{"F1", {true, false}}}); }, "Erro: Atualização de direitos");

    // A manager logged on sees only his branch and grants within his own rights.
    m->changeOwnPassword("segredo", "segredo", "segredo");
    // From here on maintenance runs as manager g, whose password is "g-pw".
    logOn("g", "g-pw");
    const auto tree = m->usersTree();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].name, "g");
    // The top of a manager's view shows "---" as its manager, with the users below at increasing
    // depth.
    EXPECT_EQ(tree[0].managerName, "---");
    EXPECT_EQ(tree[1].name, "o");
    EXPECT_EQ(tree[1].depth, 1);
    // A manager may keep only his own type. For a user below him he may choose operator, manager
    // or authorizer.
    EXPECT_EQ(m->typeChoices(tree[0]), (std::vector<std::string>{"Gerente"}));
    EXPECT_EQ(m->typeChoices(tree[1]), (std::vector<std::string>{"Operador", "Gerente", "Autorizador"}));
    const auto listed = m->loadRights(o);
    ASSERT_EQ(listed.size(), 1u);
    // The reference is the logged-on manager's own right on F1, TF.
    EXPECT_EQ(listed[0].reference, (Right{true, false}));
    // Only the administrator may list the stored functions.
    EXPECT_THROW(m->storedFunctions(), EAACMaintenance);  // administrator only
}

TEST_F(Maintenance, LoadingRightsCutsWhatTheReferenceLacks) {
    takeIn("F1", {true, true});
    const auto g = add("g", "M");
    m->storeRights(g, {{"F1", {true, true}}});
    const auto o = add("o", "O", g);
    // Behind maintenance's back, the manager loses use of the function.
    s.exec("update TB_CA_PRMT set ENAB = 'F' where USRK = :u", {{"u", g}});
    const auto listed = m->loadRights(o);
    ASSERT_EQ(listed.size(), 1u);
    // loadRights cuts o's right to the reference and stores the cut at once, as the table shows.
    EXPECT_EQ(listed[0].right, (Right{true, false}));
    EXPECT_EQ(right(o, "F1"), "TF");  // stored at once
}

TEST_F(Maintenance, AdministratorsFunctionList) {
    const auto o = add("o");
    // Trailing blanks are stored as no-break spaces and read back as plain spaces. o's row starts
    // as FF while the administrator's right follows the given TF.
    takeIn("Relatório  ", {true, false});  // trailing blanks survive
    EXPECT_EQ(value("select HINT from TB_CA_FNCT"), "Relatório\xC2\xA0\xC2\xA0");
    auto stored = m->storedFunctions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "Relatório  ");
    EXPECT_EQ(stored[0].right, (Right{true, false}));
    EXPECT_EQ(right(o, "Relatório\xC2\xA0\xC2\xA0"), "FF");
    EXPECT_EQ(ac->rightOf("Relatório  "), (Right{true, false}));  // the administrator's rights follow at once

    // Taking a stored text in again, in another case, links to the same function.
    takeIn("RELATÓRIO  ", {true, true});
    EXPECT_EQ(count("select count(*) from TB_CA_FNCT"), 1);

    // Renaming onto another stored function moves the rights to it.
    takeIn("Destino", {true, true});
    // The new text names the stored function Destino, so the two merge. One function row remains,
    // and the four permission rows (Admin and o on each) become two.
    m->storeFunctions({FunctionChange{FunctionChange::Kind::Rename, "Relatório  ", "Dest|ino", {}}});
    EXPECT_EQ(count("select count(*) from TB_CA_FNCT"), 1);
    EXPECT_EQ(count("select count(*) from TB_CA_PRMT"), 2);
    m->storeFunctions({FunctionChange{FunctionChange::Kind::Rename, "Destino", "Novo nome", {}}});
    EXPECT_EQ(value("select HINT from TB_CA_FNCT"), "Novo nome");

    // One failing change undoes the whole store.
    const auto before = rows();
    expectRefused(
        [&] {
            // The TakeOut names a function that is not stored and fails. The TakeIn before it in
            // the same store is undone, and the row count stays.
            m->storeFunctions({FunctionChange{FunctionChange::Kind::TakeIn, "Mais uma", {}, {true, true}},
                               FunctionChange{FunctionChange::Kind::TakeOut, "Não controlada", {}, {}}});
        },
        "Erro: Atualização de funções");
    EXPECT_EQ(rows(), before);

    // Taking a function out deletes its row and every permission row for it.
    m->storeFunctions({FunctionChange{FunctionChange::Kind::TakeOut, "Novo nome", {}, {}}});
    EXPECT_EQ(count("select count(*) from TB_CA_FNCT"), 0);
    EXPECT_EQ(count("select count(*) from TB_CA_PRMT"), 0);
}

} // namespace
