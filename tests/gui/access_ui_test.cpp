// The window side of access control: rights on widgets by their hint, the tray menu and the
// link between programs of the same application and user.
#include "gui_support.hpp"

#include "access/access_control_ui.hpp"
#include "access/program_link.hpp"
#include "access/rights.hpp"
#include "access/texts.hpp"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace zav;

// A window with hinted controls, logged on through the real access control.
struct Form {
    // Parent of every control below; the buttons and the edit are created with it as their Qt
    // parent, so it owns and destroys them and the raw pointers need no cleanup.
    QWidget window;
    QPushButton* a;
    QPushButton* b;
    QPushButton* twin;
    QPushButton* plain;
    QLineEdit* edit;
    Form() {
        window.setObjectName("TFoTeste");
        auto* l = new QVBoxLayout(&window);
        a = new QPushButton("A", &window);
        b = new QPushButton("B", &window);
        twin = new QPushButton("B2", &window);
        plain = new QPushButton("sem dica", &window);
        edit = new QLineEdit(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, a, b, twin, plain}) l->addWidget(w);
        // The text before the bar is the function name and the text after it the description: the
        // assertions below expect "9.1 Função A" as the tool tip and "Faz A" as the status tip.
        app::setHint(a, "9.1 Função A|Faz A");
        app::setHint(b, "9.2 Função B");
        // Same function text as b with another description, so it must get b's right and must not
        // add a second entry to the function list.
        app::setHint(twin, "9.2 Função B|outra descrição, mesma função");
        app::setHint(edit, "9.3 Campo");
    }
};

// Logs maria on through the real access control first, because the rights laid on the form's
// controls are looked up for the user who is logged on when ApplyFormRights runs.
TEST(Rights, AppliedByHintToTheControlsOfAWindow) {
    test::Installation inst;
    const auto maria = inst.addUser("maria", "m1");
    // By the assertions below, this pair of flags hides A, while the "T","F" pairs given to B and
    // the field leave them disabled.
    inst.addRight(maria, "9.1 Função A", "F", "T");
    inst.addRight(maria, "9.2 Função B", "T", "F");
    inst.addRight(maria, "9.3 Campo", "T", "F");
    test::RecordingHooks hooks;
    QWidget main;
    main.setObjectName("TFoPrincipal");
    // Only the check-password tray item is asked for here; the tray test below asks for more.
    app::AccessControlUi ac(&main, access::kAppName, app::itCheckPassword);
    ac.core().setConnectParams(inst.params());
    test::ScriptedPrompt prompt;
    prompt.answers = {{"maria", "m1"}};
    ac.setPrompt(&prompt);
    bool after = false;
    // Logon finishes asynchronously, so the test waits until the afterLogon callback has run
    // before it applies any rights.
    ac.afterLogon = [&] { after = true; };
    ac.Logon();
    ASSERT_TRUE(test::waitFor([&] { return after; }));

    Form f;
    f.window.show();
    // Focus is put on the edit before the rights are applied, so the check after them shows that
    // disabling the focused field also takes its focus away.
    f.edit->setFocus();
    f.window.activateWindow();
    ac.ApplyFormRights(&f.window);
    EXPECT_FALSE(f.a->isVisible());
    EXPECT_FALSE(f.b->isEnabled());
    EXPECT_FALSE(f.twin->isEnabled());  // same function text, same right
    EXPECT_TRUE(f.plain->isEnabled());  // no hint: never a function
    EXPECT_FALSE(f.edit->isEnabled());
    EXPECT_FALSE(f.edit->hasFocus());
    EXPECT_EQ(f.a->toolTip().toStdString(), "9.1 Função A");
    EXPECT_EQ(f.a->statusTip().toStdString(), "Faz A");
    // The window's functions were registered while the rights were applied; twin and b share one
    // text, so it is counted once.
    const auto functions = ac.core().functions().functions();
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "9.2 Função B"), 1);

    // ApplyAppRights locks every registered control; the plain one stays.
    ac.trackWindow(&f.window);
    // Reaches only windows registered through trackWindow, which is why the form is tracked first.
    ac.ApplyAppRights();
    EXPECT_FALSE(f.a->isEnabled());
    EXPECT_TRUE(f.plain->isEnabled());
}

TEST(Tray, MenuItemsFollowTheSettingsAndTheUser) {
    test::Installation inst;
    test::RecordingHooks hooks;
    QWidget main;
    main.setObjectName("TFoPrincipal");
    // The maintenance item is not among these flags, so its action must stay hidden while shield
    // and about show.
    app::AccessControlUi ac(&main, access::kAppName, app::itCheckPassword | app::itApplicationShield | app::itAbout);
    int about = 0;
    ac.aboutClick = [&] { ++about; };
    ac.core().setConnectParams(inst.params());
    test::ScriptedPrompt prompt;
    // The one answer the scripted prompt gives when Logon asks for a user and password.
    prompt.answers = {{"Admin", "segredo"}};
    ac.setPrompt(&prompt);
    ac.Logon();
    ASSERT_TRUE(test::waitFor([&] { return ac.IsLoggedOn(); }));
    EXPECT_EQ(ac.trayAction(app::itCheckPassword)->text().toStdString(), "Confirmar Senha");
    EXPECT_TRUE(ac.trayAction(app::itCheckPassword)->isVisible());
    EXPECT_TRUE(ac.trayAction(app::itCheckPassword)->isEnabled());
    EXPECT_FALSE(ac.trayAction(app::itMaintenance)->isVisible());
    EXPECT_EQ(ac.trayAction(app::itApplicationShield)->text().toStdString(), "Proteção da Aplicação");
    EXPECT_EQ(ac.trayAction(app::itAbout)->text().toStdString(), "Sobre ...");
    EXPECT_TRUE(ac.trayAction(app::itAbout)->isVisible());
    // Triggering the about action runs the aboutClick callback exactly once.
    ac.trayAction(app::itAbout)->trigger();
    EXPECT_EQ(about, 1);
    // The shield switches the idle check.
    ac.trayAction(app::itApplicationShield)->trigger();
    EXPECT_TRUE(ac.checkOnIdle);
    // "Confirmar Senha": the password of the logged-on user.
    prompt.answers = {{"Admin", "errada"}, {"Admin", "segredo"}};
    EXPECT_TRUE(ac.checkPassword());
    EXPECT_EQ(prompt.refusals.back(), "Acesso negado: Senha Inválida");
}

TEST(ProgramLink, RenamingAUserReachesThePartnerProgram) {
    test::ScratchDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // Three links share one folder under distinct names, and each must be listening before any
    // message is sent.
    app::ProgramLink one(folder, "zavdts-aac-1"), two(folder, "zavdts-aac-2"), stranger(folder, "zavdts-aac-3");
    ASSERT_TRUE(one.listening());
    ASSERT_TRUE(two.listening());
    one.setIdentity(7, 11);
    two.setIdentity(7, 11);
    // Only links with equal identity pairs are partners; 7,12 differs from 7,11 in its second
    // value.
    stranger.setIdentity(7, 12);  // another user: not a partner
    std::vector<std::vector<std::string>> atTwo, atStranger;
    // Keeps only the rename command, so the register and leave announcements do not land in atTwo.
    two.received = [&](int command, const std::vector<std::string>& f) {
        if (command == access::link::UserNameChanged) atTwo.push_back(f);
    };
    // Records every command, so an empty list later means nothing at all reached it.
    stranger.received = [&](int command, const std::vector<std::string>& f) { atStranger.push_back(f); };
    // Registering first is what makes two list one among its partners.
    one.announce(access::link::PartnerRegister);
    one.announce(access::link::UserNameChanged, {"velho", "novo"});
    ASSERT_TRUE(test::waitFor([&] { return !atTwo.empty(); }, 5000));
    EXPECT_EQ(atTwo[0], (std::vector<std::string>{"velho", "novo"}));
    EXPECT_EQ(two.partners().count("zavdts-aac-1"), 1u);
    // Gives any stray message time to reach the stranger before asserting that none did.
    QTest::qWait(100);
    EXPECT_TRUE(atStranger.empty());
    // Leaving must clear one from two's partner list.
    one.announce(access::link::PartnerLeft);
    ASSERT_TRUE(test::waitFor([&] { return two.partners().empty(); }, 5000));
}

TEST(ProgramLink, UserEventsRaiseTheProgramsHandlers) {
    test::Installation inst;
    test::RecordingHooks hooks;
    QWidget mainA, mainB;
    mainA.setObjectName("TFoPrincipal");
    mainB.setObjectName("TFoPrincipal");
    // Flag 0 asks for no tray items; only the link between the two programs is used here.
    app::AccessControlUi a(&mainA, access::kAppName, 0), b(&mainB, access::kAppName, 0);
    // Both in one process: give the second its own socket in the same folder.
    test::ScriptedPrompt pa, pb;
    pa.answers = {{"Admin", "segredo"}};
    pb.answers = {{"Admin", "segredo"}};
    for (auto* ac : {&a, &b}) ac->core().setConnectParams(inst.params());
    a.setPrompt(&pa);
    b.setPrompt(&pb);
    a.Logon();
    ASSERT_TRUE(test::waitFor([&] { return a.IsLoggedOn(); }));
    b.Logon();
    ASSERT_TRUE(test::waitFor([&] { return b.IsLoggedOn(); }));
    std::vector<std::string> seen;
    // Each handler writes its event in its own shape, e.g. "joao>jose" for a rename and "-jose"
    // for a removal, so the order of arrival can be compared in one vector.
    b.onChangeUserName = [&](const std::string& o, const std::string& n) { seen.push_back(o + ">" + n); };
    b.onRemoveUser = [&](const std::string& u) { seen.push_back("-" + u); };
    b.onChangeUserType = [&](const std::string& u, const std::string& o, const std::string& n) {
        seen.push_back(u + ":" + o + ">" + n);
    };
    a.announceUserRenamed("joao", "jose");
    a.announceUserTypeChanged("jose", "Z", "O");
    a.announceUserRemoved("jose");
    ASSERT_TRUE(test::waitFor([&] { return seen.size() == 3; }, 5000));
    // The three events must arrive in the order a announced them.
    EXPECT_EQ(seen, (std::vector<std::string>{"joao>jose", "jose:Z>O", "-jose"}));
}

} // namespace
