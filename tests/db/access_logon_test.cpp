// Log-on, rights and the single-administrator rule of access control, on a real database.
#include "access/access_control.hpp"
#include "access/passwords.hpp"
#include "access/texts.hpp"
#include "access/user_maintenance.hpp"
#include "access/users.hpp"
#include "db/session.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

namespace {

using namespace zav;
using namespace zav::access;

// Answers the dialog from a script and records what it was told.
class ScriptedPrompt : public LogonPrompt {
public:
    // The script of answers, taken from the front. When it is empty, ask returns nullopt, which
    // the log-on treats as cancelled.
    std::deque<Answer> answers;
    // Each refusal message and its caption, kept in step so that index i of one matches index i of
    // the other.
    std::vector<std::string> refusals, captions;
    // One entry per call to ask, so its size is the number of tries the log-on asked for.
    std::vector<int> chancesSeen;
    std::optional<Answer> ask(const std::string&, bool, int chances) override {
        chancesSeen.push_back(chances);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    // Records what the log-on showed after a failed try.
    void refused(const std::string& message, const std::string& caption) override {
        refusals.push_back(message);
        captions.push_back(caption);
    }
};

// Each test starts with one administrator, "Admin" with the password "segredo", in the application
// kAppName. The helpers read and write the access tables directly through the fixture's session
// `s`.
class AccessDb : public test::FullDatabaseTest {
protected:
    void SetUp() override { createAdministrator(s, kAppName, "Admin", "segredo"); }
    // Id of the ZAVDTS application row. Commits after reading so the query leaves no transaction
    // open for the code under test.
    std::int64_t app() {
        auto rs = s.query("select IDNT from TB_CA_APP where NAME = 'ZAVDTS'");
        rs.next();
        const auto id = rs.integer(0);
        rs.close();
        s.commit();
        return id;
    }
    // Returns 0 when no user of that name exists.
    std::int64_t userId(const std::string& name) {
        auto rs = s.query("select IDNT from TB_CA_USR where NAME = :n", {{"n", name}});
        const auto id = rs.next() ? rs.integer(0) : 0;
        rs.close();
        s.commit();
        return id;
    }
    // A member added directly, with a hashed password.
    std::int64_t addMember(const std::string& name, const std::string& password, const char* tipo = "O",
                           const char* enab = "T") {
        // The new user's id comes from GETUSRIDNT before both inserts, so the person row and the
        // membership row share it.
        auto rs = s.query("select IDNT from GETUSRIDNT");
        rs.next();
        const auto id = rs.integer(0);
        rs.close();
        s.exec("insert into TB_CA_USR (IDNT, NAME, FULLNAME) values (:i, :n, :n)", {{"i", id}, {"n", name}});
        // The member hangs below Admin and is recorded as created by him. An empty password is
        // stored as empty text, not hashed, which the tests use as "no password".
        s.exec("insert into TB_CA_AUSR (APPK, USRK, PRNT, TIPO, PASS, ENAB, CRBY) values (:a, :u, :p, :t, :pw, :e, :p)",
               {{"a", app()}, {"u", id}, {"p", userId("Admin")}, {"t", std::string(tipo)},
                {"pw", password.empty() ? std::string() : hashPassword(password)}, {"e", std::string(enab)}});
        return id;
    }
    // Reuses a function row whose HINT already exists, else creates one. Either way it adds one
    // permission row for the user and returns the function id.
    std::int64_t addFunction(const std::string& hint, std::int64_t user, const char* visi, const char* enab) {
        std::int64_t h = 0;
        {
            auto rs = s.query("select IDNT from TB_CA_FNCT where HINT = :h", {{"h", hint}});
            if (rs.next()) h = rs.integer(0);
        }
        if (h == 0) {
            auto rs = s.query("select IDNT from GETFNCTIDNT");
            rs.next();
            h = rs.integer(0);
            rs.close();
            s.exec("insert into TB_CA_FNCT (IDNT, HINT) values (:i, :h)", {{"i", h}, {"h", hint}});
        }
        s.exec("insert into TB_CA_PRMT (HNTK, APPK, USRK, VISI, ENAB) values (:h, :a, :u, :v, :e)",
               {{"h", h}, {"a", app()}, {"u", user}, {"v", std::string(visi)}, {"e", std::string(enab)}});
        return h;
    }
};

// Each case starts a fresh AccessControl and replaces the real sleep with one that records each
// pause. The pause doubles per refused named try (250, 500, 1000 ms). An empty name gets a refusal
// but no pause, as the third case shows.
TEST_F(AccessDb, ChancesDecideTheLogon) {
    addMember("maria", "m1");
    const struct {
        std::vector<LogonPrompt::Answer> answers;
        bool loggedOn;
        std::vector<std::string> refusals;
        std::vector<int> pausesMs;  // after each refusal that named a user
    } cases[] = {
        {{{"maria", "x"}, {"maria", "y"}, {"maria", "z"}}, false, {"Acesso negado: Senha Inválida", "Acesso negado: Senha Inválida", "Acesso negado: Senha Inválida"}, {250, 500, 1000}},
        {{{"maria", "x"}, {"maria", "y"}, {"maria", "m1"}}, true, {"Acesso negado: Senha Inválida", "Acesso negado: Senha Inválida"}, {250, 500}},
        // An unknown name hears what a wrong password hears.
        {{{"", ""}, {"ninguem", "x"}, {"MARIA", "m1"}}, true, {"Nenhum Usuário foi especificado", "Acesso negado: Senha Inválida"}, {250}},
        {{}, false, {}, {}},  // cancelled
    };
    for (const auto& c : cases) {
        AccessControl ac(params(), kAppName);
        std::vector<int> pauses;
        ac.failureSleep = [&](std::chrono::milliseconds d) { pauses.push_back(static_cast<int>(d.count())); };
        ScriptedPrompt p;
        p.answers.assign(c.answers.begin(), c.answers.end());
        // With three chances this fourth answer is only reached if the log-on asks too often. It
        // would then log on and break the loggedOn expectation.
        p.answers.push_back({"maria", "m1"});  // a fourth try must never be asked for
        // The cancelled case needs an empty script, so the first ask already returns nullopt.
        if (c.answers.empty()) p.answers.clear();
        int denied = 0, after = 0;
        ac.events.OnAccessDenied = [&] { ++denied; };
        ac.events.AfterLogon = [&] { ++after; };
        EXPECT_EQ(ac.Logon(p), c.loggedOn);
        EXPECT_EQ(ac.IsLoggedOn(), c.loggedOn);
        EXPECT_EQ(p.refusals, c.refusals);
        EXPECT_EQ(pauses, c.pausesMs);
        EXPECT_LE(p.chancesSeen.size(), 3u);
        // OnAccessDenied fires once for the whole failed log-on, not once per refused try.
        EXPECT_EQ(denied, c.loggedOn ? 0 : 1);
        EXPECT_EQ(after, c.loggedOn ? 1 : 0);
        if (c.loggedOn) {
            // "MARIA" typed in the third case still yields the stored spelling.
            EXPECT_EQ(ac.state().userName, "maria");  // as stored, whatever the case typed
            EXPECT_EQ(ac.state().type, "O");
            EXPECT_FALSE(ac.state().emptyPassword);
        }
    }
}

// Covers the unknown, outside and wrong-password cases with one chance each. They all give the
// same message and the application's caption, so a refusal cannot tell whether a name exists.
TEST_F(AccessDb, RefusalsRevealNothingAboutTheName) {
    addMember("inativo", "i1", "O", "F");
    addMember("semsenha", "");
    // "estranho" is a person with no membership row in this application.
    auto rs = s.query("select IDNT from GETUSRIDNT");
    rs.next();
    const auto other = rs.integer(0);
    rs.close();
    s.exec("insert into TB_CA_USR (IDNT, NAME) values (:i, 'estranho')", {{"i", other}});
    const struct {
        const char* user;
        const char* password;
        const char* message;
        const char* caption;
    } cases[] = {
        // Unknown name, name outside the application, wrong password, a disabled member with a
        // wrong password: one message, one caption.
        {"ninguem", "i1", "Acesso negado: Senha Inválida", "ZAVDTS"},
        {"estranho", "i1", "Acesso negado: Senha Inválida", "ZAVDTS"},
        {"Admin", "i1", "Acesso negado: Senha Inválida", "ZAVDTS"},
        {"inativo", "errada", "Acesso negado: Senha Inválida", "ZAVDTS"},
        {"semsenha", "x", "Acesso negado: Senha Inválida", "ZAVDTS"},
        // Only his own password tells a disabled member why.
        {"inativo", "i1", "Usuário desabilitado nesta Aplicação", "Controle de Acesso"},
        {"", "i1", "Nenhum Usuário foi especificado", "Controle de Acesso"},
    };
    for (const auto& c : cases) {
        AccessControl ac(params(), kAppName);
        // A no-op sleep keeps the cases fast.
        ac.failureSleep = [](std::chrono::milliseconds) {};
        // One chance, so each case ends after its first refusal and exactly one message is
        // recorded.
        ac.setMaxChances(1);
        ScriptedPrompt p;
        p.answers.push_back({c.user, c.password});
        EXPECT_FALSE(ac.Logon(p)) << c.user;
        ASSERT_EQ(p.refusals.size(), 1u);
        EXPECT_EQ(p.refusals[0], c.message) << c.user << "/" << c.password;
        EXPECT_EQ(p.captions[0], c.caption) << c.user << "/" << c.password;
    }
    // A member without a password logs on with the empty one only.
    AccessControl ac(params(), kAppName);
    ScriptedPrompt p;
    p.answers.push_back({"semsenha", ""});
    EXPECT_TRUE(ac.Logon(p));
}

// Pause per try is base × 2^(n−1), where n counts failures for that name without regard to case,
// capped at 16 × base. Traced for maria: 1→10, MARIA 2→20, Maria 3→40, then 4→80, 5→160, 6→160
// (capped). joao and ninguem each start again at 10.
TEST_F(AccessDb, RepeatedFailuresSlowDownPerName) {
    addMember("maria", "m1");
    addMember("joao", "j1");
    AccessControl ac(params(), kAppName);
    ac.failureDelayBase = std::chrono::milliseconds(10);
    ac.setMaxChances(10);
    std::vector<std::pair<std::string, int>> pauses;
    std::string current;
    // Pairs each pause with the name of the try that caused it, which the Tracking prompt writes
    // into `current` just before.
    ac.failureSleep = [&](std::chrono::milliseconds d) { pauses.emplace_back(current, static_cast<int>(d.count())); };
    // Wrong tries alternate between names; each name keeps its own count, in any case, and an
    // unknown name is counted like a known one. The pause stops growing at sixteen times the base.
    const std::vector<LogonPrompt::Answer> tries = {
        {"maria", "x"}, {"MARIA", "x"}, {"joao", "x"}, {"Maria", "x"}, {"ninguem", "x"}, {"maria", "x"},
        {"maria", "x"}, {"maria", "x"}, {"ninguem", "x"}, {"maria", "m1"}};
    // Stores the user of each answer into `current` before the log-on judges it, so the pause
    // recorded next carries that name.
    class Tracking : public ScriptedPrompt {
    public:
        std::string* current = nullptr;
        std::optional<Answer> ask(const std::string& u, bool locked, int chances) override {
            auto a = ScriptedPrompt::ask(u, locked, chances);
            if (a) *current = a->user;
            return a;
        }
    } p;
    p.current = &current;
    p.answers.assign(tries.begin(), tries.end());
    // Ten chances cover the nine wrong tries and the final right one.
    ASSERT_TRUE(ac.Logon(p));
    const std::vector<std::pair<std::string, int>> expected = {
        {"maria", 10}, {"MARIA", 20}, {"joao", 10}, {"Maria", 40}, {"ninguem", 10},
        {"maria", 80}, {"maria", 160}, {"maria", 160}, {"ninguem", 20}};
    EXPECT_EQ(pauses, expected);
    // The success cleared maria's count; joao's stays.
    pauses.clear();
    // An empty-user password check for the active user. maria's count was reset by her success, so
    // her first wrong answer pauses only the base 10 ms.
    ScriptedPrompt check;
    check.answers = {{"maria", "y"}, {"maria", "m1"}};
    EXPECT_TRUE(ac.CheckPassword(check));
    EXPECT_EQ(pauses.size(), 1u);
    if (!pauses.empty()) { EXPECT_EQ(pauses[0].second, 10); }
}

TEST_F(AccessDb, ApplicationAndAdministratorRules) {
    {
        AccessControl ac(params(), "OUTRA");
        ScriptedPrompt p;
        try {
            ac.Logon(p);
            FAIL() << "unknown application accepted";
        } catch (const EAACAppNotFound& e) {
            // The message is prefixed with the application name as given.
            EXPECT_STREQ(e.what(), "OUTRA: Aplicação não cadastrada");
        }
    }
    {
        AccessControl ac(params(), "");
        ScriptedPrompt p;
        // An empty application name is refused with its own exception, before any prompt is shown.
        EXPECT_THROW(ac.Logon(p), EAACNoApp);
    }
    {
        // The application name is looked up without regard to case.
        AccessControl ac(params(), "zavdts");
        ScriptedPrompt p;
        p.answers.push_back({"admin", "segredo"});
        EXPECT_TRUE(ac.Logon(p));
        // A parent id of −1 marks the application's administrator.
        EXPECT_EQ(ac.state().parentId, -1);
    }
    // A second administrator breaks the rule, for the log-on and for createAdministrator.
    EXPECT_THROW(createAdministrator(s, kAppName, "Outro", "x"), Error);
    const auto id = addMember("segundo", "x");
    // Making a second member's parent −1 gives two administrators, which the log-on then refuses
    // even for the real one's right password.
    s.exec("update TB_CA_AUSR set PRNT = -1 where USRK = :u", {{"u", id}});
    AccessControl ac(params(), kAppName);
    ScriptedPrompt p;
    p.answers.push_back({"Admin", "segredo"});
    try {
        ac.Logon(p);
        FAIL() << "two administrators accepted";
    } catch (const EAACNoAdmin& e) {
        EXPECT_STREQ(e.what(), "ZAVDTS: Deve existir um, e somente um, Administrador da Aplicação");
    }
}

TEST_F(AccessDb, DatabaseFailureRaisesItsEvent) {
    db::ConnectParams bad = params();
    // A database file that does not exist, so the connection fails.
    bad.database = (dir / "missing.fdb").string();
    AccessControl ac(bad, kAppName);
    int dbErrors = 0;
    ac.events.OnAACDBError = [&] { ++dbErrors; };
    ScriptedPrompt p;
    try {
        ac.Logon(p);
        FAIL();
    } catch (const EAACDatabase& e) {
        EXPECT_STREQ(e.what(), "AAC DATABASE => corrompido ou inacessível");
        // The short message stays fixed, while detail() carries the path of the failing database.
        EXPECT_NE(e.detail().find("missing.fdb"), std::string::npos) << e.detail();
    }
    // OnAACDBError fires once alongside the exception.
    EXPECT_EQ(dbErrors, 1);
}

TEST_F(AccessDb, RightsDecideComponentsAndStateFollowsLogonAndLogoff) {
    const auto maria = addMember("maria", "m1");
    addFunction("2.99 Importar DTS", maria, "T", "F");
    addFunction("2.8 Gerar Reduzida", maria, "F", "F");
    addFunction("Fim com brancos\xC2\xA0\xC2\xA0", maria, "T", "T");
    // A permission for function id 9999, which has no TB_CA_FNCT row. After log-on it is listed
    // under the name "Função desconhecida".
    s.exec("insert into TB_CA_PRMT (HNTK, APPK, USRK, VISI, ENAB) values (9999, :a, :u, 'T', 'T')",
           {{"a", app()}, {"u", maria}});

    AccessControl ac(params(), kAppName);
    // Rights queries before any log-on throw EAACNoAppUser.
    EXPECT_THROW(ac.CanBeEnabled("x"), EAACNoAppUser);
    try {
        ac.CanBeVisible("x");
    } catch (const EAACNoAppUser& e) {
        EXPECT_STREQ(e.what(), "CanBeVisible => Nenhum usuário está ativo");
    }
    auto& reg = ac.functions();
    reg.add("2.99 Importar DTS|Importa", {"TFoPrincipal", "mnImportar", "TMenuItem", ComponentKind::MenuItem});
    reg.add("2.99 Importar DTS", {"TFoPrincipal", "btImportar", "TToolButton"});  // same right
    reg.add("2.8 Gerar Reduzida", {"TFoPrincipal", "mnReduzida", "TMenuItem", ComponentKind::MenuItem});
    reg.add("Sem direito", {"TFoPrincipal", "btOutro", "TButton"});
    reg.add("Fim com brancos  ", {"TFoPrincipal", "btFim", "TButton"});
    // A component with an empty hint gets no decision, so of six registrations only five appear in
    // ApplyFormRights.
    reg.add("", {"TFoPrincipal", "btSemDica", "TButton"});  // never touched

    ScriptedPrompt p;
    p.answers.push_back({"maria", "m1"});
    ASSERT_TRUE(ac.Logon(p));
    EXPECT_EQ(ac.rights().count("Função desconhecida"), 1u);
    // Rights are matched without regard to case.
    EXPECT_TRUE(ac.CanBeVisible("2.99 importar dts"));
    EXPECT_FALSE(ac.CanBeEnabled("2.99 Importar DTS"));
    EXPECT_FALSE(ac.mayUse("2.99 Importar DTS"));
    // A hint with no right stored is usable, and ApplyFormRights leaves its component alone.
    EXPECT_TRUE(ac.mayUse("Sem direito"));  // not controlled
    EXPECT_TRUE(ac.mayUse("Fim com brancos  "));

    std::map<std::string, ComponentDecision> got;
    for (const auto& [c, d] : ac.ApplyFormRights("TFoPrincipal")) got[c.name] = d;
    EXPECT_EQ(got.size(), 5u);
    // Decisions are {visible, enabled} and copy the stored VISI/ENAB of that right: T/F here, F/F
    // for mnReduzida.
    EXPECT_EQ(got["mnImportar"], (ComponentDecision{true, false}));
    EXPECT_EQ(got["btImportar"], (ComponentDecision{true, false}));
    EXPECT_EQ(got["mnReduzida"], (ComponentDecision{false, false}));
    EXPECT_TRUE(got["btOutro"].leavesAlone());
    EXPECT_EQ(got["btFim"], (ComponentDecision{true, true}));

    int changes = 0;
    ac.events.OnChangeUser = [&] { ++changes; };
    ac.Logoff();
    EXPECT_FALSE(ac.IsLoggedOn());
    // After Logoff the control is locked and OnChangeUser fired once. A second Logoff with nobody
    // active throws.
    EXPECT_TRUE(ac.locked());
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(ac.ApplyFormRights("TFoPrincipal"), EAACNoAppUser);
    EXPECT_THROW(ac.Logoff(), EAACNoAppUser);
    // While locked, each component gets the locked decision for its kind.
    for (const auto& [c, d] : ac.ApplyAppRights()) EXPECT_EQ(d, lockedDecision(c.kind)) << c.name;
}

TEST_F(AccessDb, SettingsRefusedWhileAUserIsActive) {
    AccessControl ac(params(), kAppName);
    // setMaxChances accepts only 1 to 10. Both bounds are checked here.
    EXPECT_THROW(ac.setMaxChances(0), EAACProperty);
    EXPECT_THROW(ac.setMaxChances(11), EAACProperty);
    EXPECT_THROW(ac.setIdleTime(1000), EAACProperty);
    // setIdleTime accepts 0 but refuses 1000.
    ac.setIdleTime(0);
    ScriptedPrompt p;
    p.answers.push_back({"Admin", "segredo"});
    ASSERT_TRUE(ac.Logon(p));
    try {
        ac.setAppName("OUTRA");
        FAIL();
    } catch (const EAACProperty& e) {
        EXPECT_STREQ(e.what(), "A Propriedade \"AppName\" não foi trocada: Usuário Ativo");
    }
    db::ConnectParams other = params();
    other.password = "x";
    EXPECT_THROW(ac.setConnectParams(other), EAACProperty);

    // The password check of the active user, then a preset user without a password.
    ScriptedPrompt check;
    // An empty user name checks the active user's password. One wrong try, then the right one,
    // gives one refusal.
    check.answers.push_back({"", "errada"});
    check.answers.push_back({"", "segredo"});
    EXPECT_TRUE(ac.CheckPassword(check));
    EXPECT_EQ(check.refusals, (std::vector<std::string>{"Acesso negado: Senha Inválida"}));

    AccessControl preset(params(), kAppName);
    // With nobody logged on, a password check is refused with EAACLogonFirst.
    EXPECT_THROW(preset.CheckPassword(check), EAACLogonFirst);
    // With checkPass off and a user name preset, Logon succeeds without asking; `none` records no
    // ask at all.
    preset.checkPass = false;
    preset.setUserName("admin");
    ScriptedPrompt none;
    EXPECT_TRUE(preset.Logon(none));
    EXPECT_TRUE(none.chancesSeen.empty());
}

TEST_F(AccessDb, StoredPasswordCannotBeReadBack) {
    const std::string password = "Pa55-ção";
    const auto id = addMember("guarda", password);
    auto rs = s.query("select PASS from TB_CA_AUSR where USRK = :u", {{"u", id}});
    ASSERT_TRUE(rs.next());
    const std::string stored = rs.text(0);
    rs.close();
    s.commit();
    // The stored text must start with the argon2id prefix.
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("Pa55"), std::string::npos);
    EXPECT_EQ(stored.find("55aP"), std::string::npos);  // nor its halves reversed
    // Salted: the same password never gives the same text twice.
    EXPECT_NE(hashPassword(password), hashPassword(password));
    EXPECT_TRUE(verifyPassword(stored, password));
    EXPECT_FALSE(verifyPassword(stored, "Pa55-cao"));
}

// Passwords kept from the earlier program: never accepted, refused with their own message, and
// shown in the maintenance as waiting for a new one until the administrator gives it.
TEST(AccessPasswords, OnlyOurHashIsOurs) {
    // A hash produced here is the only form treated as current. Anything else that is not empty
    // counts as old form.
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
    EXPECT_TRUE(verifyPassword(ours, "abc"));
}

TEST_F(AccessDb, OldFormPasswordRefusedWithItsMessageUntilTheAdministratorGivesANewOne) {
    const auto velho = addMember("Velho", "x");
    // A plain-text password in place of a hash, as an old-form value.
    s.exec("update TB_CA_AUSR set PASS = 'abc123' where USRK = :u", {{"u", velho}});  // the earlier program's
    {
        AccessControl ac(params(), kAppName);
        ScriptedPrompt p;
        // Typing the old text exactly, and then the empty password, are both refused with the
        // old-form message. The third answer logs on as Admin to run the maintenance.
        p.answers = {{"Velho", "abc123"}, {"velho", ""}, {"Admin", "segredo"}};
        EXPECT_TRUE(ac.Logon(p));
        EXPECT_EQ(p.refusals, (std::vector<std::string>{texts::kOldFormPassword, texts::kOldFormPassword}));
        EXPECT_EQ(p.captions, (std::vector<std::string>{texts::kControleDeAcesso, texts::kControleDeAcesso}));
        EXPECT_EQ(ac.state().userName, "Admin");

        // A confirmation callback that accepts every question.
        UserMaintenance m(ac, [](const std::string&) { return true; });
        auto velho = m.findUser("Velho");
        ASSERT_TRUE(velho);
        EXPECT_TRUE(velho->oldFormPassword);
        EXPECT_FALSE(m.findUser("Admin")->oldFormPassword);
        // The administrator's own password is a current hash, so this reports false.
        EXPECT_FALSE(administratorHasOldFormPassword(s, kAppName));

        UserChanges ch;
        ch.password = "novo-1";
        // Giving a new password through maintenance replaces the old-form value with a hash, which
        // clears the flag.
        ASSERT_TRUE(m.updateUser(velho->id, ch));
        EXPECT_FALSE(m.findUser("Velho")->oldFormPassword);
    }
    AccessControl ac(params(), kAppName);
    ScriptedPrompt p;
    p.answers = {{"Velho", "novo-1"}};
    EXPECT_TRUE(ac.Logon(p));
    EXPECT_TRUE(p.refusals.empty());
}

TEST_F(AccessDb, AdministratorsOldFormPasswordIsReplacedOnlyForHim) {
    addMember("Velho", "x");
    // PRNT = −1 selects the administrator's membership only.
    s.exec("update TB_CA_AUSR set PASS = 'XyZ' where PRNT = -1");
    EXPECT_TRUE(administratorHasOldFormPassword(s, kAppName));
    // The reset works only for the administrator: another member is refused, and so is an empty
    // new password.
    EXPECT_THROW(resetOldFormAdministratorPassword(s, kAppName, "Velho", "n"), Error);
    EXPECT_THROW(resetOldFormAdministratorPassword(s, kAppName, "admin", ""), Error);
    resetOldFormAdministratorPassword(s, kAppName, "admin", "nova");
    EXPECT_FALSE(administratorHasOldFormPassword(s, kAppName));
    // Once his password is ours, only a log-on changes it.
    EXPECT_THROW(resetOldFormAdministratorPassword(s, kAppName, "Admin", "outra"), Error);

    AccessControl ac(params(), kAppName);
    ScriptedPrompt p;
    p.answers = {{"Admin", "outra"}, {"Admin", "nova"}};
    EXPECT_TRUE(ac.Logon(p));
    EXPECT_EQ(p.refusals, (std::vector<std::string>{texts::kInvalidPassword}));
}

} // namespace
