// Passwords kept from the earlier program: never accepted, refused with their own message, and
// shown in the maintenance as waiting for a new one until the administrator gives it.
#include "access/access_control.hpp"
#include "access/passwords.hpp"
#include "access/texts.hpp"
#include "access/user_maintenance.hpp"
#include "access/users.hpp"
#include "support/db_fixture.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace zav;
using namespace zav::access;

// Scripted log-on prompt: each ask hands out the next queued answer, and each refusal is recorded
// with its caption, so a test can check what was refused and in which order.
class Prompt : public LogonPrompt {
public:
    std::deque<Answer> answers;
    std::vector<std::string> refusals, captions;
    std::optional<Answer> ask(const std::string&, bool, int) override {
        // An empty queue yields nullopt rather than reusing an earlier answer.
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void refused(const std::string& message, const std::string& caption) override {
        refusals.push_back(message);
        captions.push_back(caption);
    }
};

// The cases are an empty stored value, the hash written for "abc", plain text, another scheme's
// hash, and the own hash with its first character dropped. Only the intact own hash and the empty
// value count as not old.
TEST(OldFormPassword, OnlyOurHashIsOurs) {
    const std::string ours = hashPassword("abc");
    const struct {
        std::string stored;
        bool old;
    } cases[] = {
        {"", false},  // no password
        {ours, false},
        {"abc", true},
        {"K#9q!x", true},
        {"$argon2i$v=19$m=4096,t=3,p=1$c2FsdA$aGFzaA", true},  // not the form we write
        {ours.substr(1), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isOldFormPassword(c.stored), c.old) << c.stored;
        // Nothing typed matches an old-form password, not even its own text.
        if (c.old) {
            EXPECT_FALSE(verifyPassword(c.stored, c.stored)) << c.stored;
        }
    }
    // The control case: the hash written by hashPassword still verifies against its plain text.
    EXPECT_TRUE(verifyPassword(ours, "abc"));
}

// The administrator is created through createAdministrator. User 900 "Velho" is inserted directly,
// with the plain text 'abc123' as PASS, so his password is in the old form.
class OldPasswordDb : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        createAdministrator(s, kAppName, "Admin", "segredo");
        s.exec("insert into TB_CA_USR (IDNT, NAME, FULLNAME) values (900, 'Velho', 'Velho')");
        // The select joins each application to its administrator row (PRNT = -1). Velho thus gets
        // one access row per such application, with that administrator as parent and creator.
        s.exec("insert into TB_CA_AUSR (APPK, USRK, PRNT, TIPO, PASS, ENAB, CRBY) select a.IDNT, 900, m.USRK, 'O', "
               "'abc123', 'T', m.USRK from TB_CA_APP a join TB_CA_AUSR m on m.APPK = a.IDNT and m.PRNT = -1");
    }
};

TEST_F(OldPasswordDb, RefusedWithItsMessageUntilTheAdministratorGivesANewOne) {
    {
        AccessControl ac(params(), kAppName);
        Prompt p;
        // Velho with his old password and "velho" with nothing typed are both refused with the
        // old-form message, so the user is found regardless of case. Admin then logs on.
        p.answers = {{"Velho", "abc123"}, {"velho", ""}, {"Admin", "segredo"}};
        EXPECT_TRUE(ac.Logon(p));
        EXPECT_EQ(p.refusals, (std::vector<std::string>{texts::kOldFormPassword, texts::kOldFormPassword}));
        EXPECT_EQ(p.captions, (std::vector<std::string>{texts::kControleDeAcesso, texts::kControleDeAcesso}));
        EXPECT_EQ(ac.state().userName, "Admin");

        // The callback answers true to every string it receives.
        UserMaintenance m(ac, [](const std::string&) { return true; });
        auto velho = m.findUser("Velho");
        ASSERT_TRUE(velho);
        EXPECT_TRUE(velho->oldFormPassword);
        EXPECT_FALSE(m.findUser("Admin")->oldFormPassword);
        EXPECT_FALSE(administratorHasOldFormPassword(s, kAppName));

        // Changing only the password through updateUser is what clears the old-form mark.
        UserChanges ch;
        ch.password = "novo-1";
        ASSERT_TRUE(m.updateUser(velho->id, ch));
        EXPECT_FALSE(m.findUser("Velho")->oldFormPassword);
    }
    // A fresh AccessControl outside the block shows the new password was stored in the database.
    AccessControl ac(params(), kAppName);
    Prompt p;
    p.answers = {{"Velho", "novo-1"}};
    EXPECT_TRUE(ac.Logon(p));
    EXPECT_TRUE(p.refusals.empty());
}

TEST_F(OldPasswordDb, AdministratorsOldPasswordIsReplacedOnlyForHim) {
    // Plain text on the administrator rows (PRNT = -1) puts the administrator's password in the
    // old form.
    s.exec("update TB_CA_AUSR set PASS = 'XyZ' where PRNT = -1");
    EXPECT_TRUE(administratorHasOldFormPassword(s, kAppName));
    // The reset is refused for a name that is not the administrator and for an empty new password.
    // The lower-case "admin" is accepted just below, so the name comparison ignores case.
    EXPECT_THROW(resetOldFormAdministratorPassword(s, kAppName, "Velho", "n"), Error);
    EXPECT_THROW(resetOldFormAdministratorPassword(s, kAppName, "admin", ""), Error);
    resetOldFormAdministratorPassword(s, kAppName, "admin", "nova");
    EXPECT_FALSE(administratorHasOldFormPassword(s, kAppName));
    // Once his password is ours, only a log-on changes it.
    EXPECT_THROW(resetOldFormAdministratorPassword(s, kAppName, "Admin", "outra"), Error);

    AccessControl ac(params(), kAppName);
    Prompt p;
    // "outra", which the refused reset tried to set, gets the ordinary invalid-password message,
    // not the old-form one. The password from the successful reset then logs on.
    p.answers = {{"Admin", "outra"}, {"Admin", "nova"}};
    EXPECT_TRUE(ac.Logon(p));
    EXPECT_EQ(p.refusals, (std::vector<std::string>{texts::kInvalidPassword}));
}

} // namespace
