// The user-maintenance window on a real database: users below a manager, the pop-up menus,
// renaming and removal with their questions, rights and functions stored with "Aplicar", and
// the password tab's messages.
#include "gui_support.hpp"

#include "access/access_control_ui.hpp"
#include "access/maintain_window.hpp"
#include "access/rights.hpp"
#include "access/texts.hpp"
#include "shell/principal_window.hpp"
#include "util/text.hpp"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFAACMaintain;

// A main window with two hinted buttons, the access control of the program logged on.
struct Program {
    test::Installation inst;
    test::RecordingHooks hooks;
    QWidget main;
    QPushButton* a;
    QPushButton* b;
    // Created by logOn on main; being declared later, it is destroyed before main.
    std::unique_ptr<app::AccessControlUi> ac;
    test::ScriptedPrompt prompt;
    // The text of each user callback in call order, e.g. "rename operador operador2".
    std::vector<std::string> events;

    Program() {
        // The Funções tab shows this object name in front of each program function's window
        // ("TFoPrincipal - ").
        main.setObjectName("TFoPrincipal");
        auto* l = new QVBoxLayout(&main);
        a = new QPushButton("A", &main);
        b = new QPushButton("B", &main);
        l->addWidget(a);
        l->addWidget(b);
        // The text before the bar is the function's name, the value matched in TB_CA_FNCT.HINT by
        // right(). The hint of b has no bar.
        app::setHint(a, "9.1 Função A|Faz A");
        app::setHint(b, "9.2 Função B");
    }
    std::int64_t id(const std::string& name) {
        db::Session s(inst.params());
        auto rs = s.query("select IDNT from TB_CA_USR where NAME = :n", {{"n", name}});
        // Returns 0 when no user has the name, which the tests use to see a removal.
        return rs.next() ? rs.integer(0) : 0;
    }
    // A user of the given type below another (the administrator when none).
    std::int64_t user(const std::string& name, const char* type, std::int64_t below = 0) {
        const auto u = inst.addUser(name, name + "-pw");
        // The tests read the type letters as "O" Operador, "M" Gerente and "Z" Autorizador. below
        // = 0 places the user under Admin.
        inst.exec("update TB_CA_AUSR set TIPO = :t, PRNT = :p where USRK = :u",
                  {{"t", std::string(type)}, {"p", below ? below : id("Admin")}, {"u", u}});
        return u;
    }
    std::string value(const std::string& sql, const db::Params& p = {}) {
        db::Session s(inst.params());
        auto rs = s.query(sql, p);
        return util::rtrim(rs.next() ? (rs.isNull(0) ? "<null>" : rs.text(0)) : "<none>");
    }
    std::string right(std::int64_t user, const std::string& function) {
        return value("select p.VISI || p.ENAB from TB_CA_PRMT p join TB_CA_FNCT f on f.IDNT = p.HNTK "
                     "where p.USRK = :u and f.HINT = :h",
                     {{"u", user}, {"h", function}});
    }
    void logOn(const std::string& user, const std::string& password) {
        // Only the password check and "Sobre" are put in the tray. aboutClick is emptied, so
        // "Sobre" opens nothing.
        ac = std::make_unique<app::AccessControlUi>(&main, access::kAppName, app::itCheckPassword | app::itAbout);
        ac->core().setConnectParams(inst.params());
        ac->aboutClick = [] {};
        prompt.answers = {{user, password}};
        // The prompt and the four callbacks are set before Logon, which reads the answers from the
        // prompt.
        ac->setPrompt(&prompt);
        ac->onInsertUser = [this](const std::string& u) { events.push_back("insert " + u); };
        ac->onRemoveUser = [this](const std::string& u) { events.push_back("remove " + u); };
        ac->onChangeUserName = [this](const std::string& o, const std::string& n) { events.push_back("rename " + o + " " + n); };
        ac->onChangeUserType = [this](const std::string& u, const std::string& o, const std::string& n) {
            events.push_back("type " + u + " " + o + " " + n);
        };
        // The test waits for IsLoggedOn instead of assuming Logon has finished. Only then are
        // main's hinted buttons registered as functions.
        ac->Logon();
        ASSERT_TRUE(test::waitFor([&] { return ac->IsLoggedOn(); }));
        ac->registerFunctions();
    }
    std::unique_ptr<TFAACMaintain> open() {
        auto w = std::make_unique<TFAACMaintain>(*ac, &main);
        w->show();
        w->activateWindow();
        // Focus checks and the trimming done on leaving a box need the window to be active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
};

std::vector<std::string> offered(QMenu* menu) {
    // Only visible actions count, with the trailing spaces their texts carry.
    std::vector<std::string> out;
    for (QAction* a : menu->actions())
        if (a->isVisible()) out.push_back(a->text().toStdString());
    return out;
}

void select(QTreeWidget* tree, QTreeWidgetItem* item) {
    // A missing item fails here, but the assertion returns only from select; the calling test goes
    // on.
    ASSERT_NE(item, nullptr);
    tree->setCurrentItem(item);
}

TEST(UserMaintenance, NewUserBelowAManagerStartsWithHisRights) {
    Program p;
    // The manager may see 9.1 but not use it, and may see and use 9.2. The new user below him is
    // expected to get exactly these.
    const auto g = p.user("gerente", "M");
    p.inst.addRight(g, "9.1 Função A", "T", "F");
    p.inst.addRight(g, "9.2 Função B", "T", "T");
    p.logOn("Admin", "segredo");
    auto w = p.open();
    EXPECT_EQ(w->windowTitle().toStdString(), "Controle de Acesso - Manutenção");
    EXPECT_EQ(w->pages()->currentIndex(), TFAACMaintain::Usuarios);  // the administrator starts here
    EXPECT_EQ(w->pages()->count(), 4);
    // While the window is open the tray's password check and "Sobre" wait.
    EXPECT_FALSE(p.ac->trayAction(app::itAbout)->isEnabled());

    select(w->usersTree(), w->userItem("gerente"));
    // On a manager without users below, all three actions are offered.
    EXPECT_EQ(offered(w->usersMenu()), (std::vector<std::string>{"Direitos    ", "Incluir    ", "Excluir    "}));
    // An unsaved new user goes away when another user is chosen, or with "Excluir".
    w->insertAction()->trigger();
    EXPECT_EQ(w->userItem("gerente")->childCount(), 1);
    select(w->usersTree(), w->userItem("Admin"));
    EXPECT_EQ(w->userItem("gerente")->childCount(), 0);
    EXPECT_EQ(w->nameBox()->text().toStdString(), "Admin");
    select(w->usersTree(), w->userItem("gerente"));
    // The menu is fetched before each trigger, since the actions offered follow the current item.
    w->usersMenu();
    w->insertAction()->trigger();
    w->usersMenu();
    // "Excluir" on the unsaved user only drops the tree item: no question is shown, and gerente
    // becomes current again.
    w->removeAction()->trigger();
    EXPECT_EQ(w->userItem("gerente")->childCount(), 0);
    EXPECT_EQ(w->usersTree()->currentItem(), w->userItem("gerente"));
    EXPECT_TRUE(p.hooks.shown.empty());
    w->usersMenu();
    w->insertAction()->trigger();
    EXPECT_TRUE(w->nameBox()->hasFocus());
    EXPECT_EQ(w->creatorBox()->text().toStdString(), "Admin");
    // The only manager offered is the one the new user was inserted under.
    EXPECT_EQ(w->managerBox()->count(), 1);
    EXPECT_EQ(w->managerBox()->currentText().toStdString(), "gerente");
    EXPECT_EQ(w->typeBox()->currentText().toStdString(), "Operador");
    // While the new user is unsaved, neither "Direitos" nor another "Incluir" is offered.
    EXPECT_EQ(offered(w->usersMenu()), (std::vector<std::string>{"Excluir    "}));
    EXPECT_FALSE(w->modified(TFAACMaintain::Usuarios));
    // Spaces typed around the name are removed when focus leaves the box.
    QTest::keyClicks(w->nameBox(), "  novo  ");
    w->passwordBox()->setText("novo-pw");
    w->fullNameBox()->setText("Novo Usuário");
    w->fullNameBox()->setFocus();  // leaving the name trims it
    EXPECT_EQ(w->nameBox()->text().toStdString(), "novo");
    EXPECT_TRUE(w->modified(TFAACMaintain::Usuarios));
    EXPECT_TRUE(w->applyButton()->isEnabled());
    EXPECT_FALSE(w->pages()->tabIcon(TFAACMaintain::Usuarios).isNull());  // the modified marker
    // Applying stores the user, his type and his parent, copies gerente's rights and clears the
    // modified state and the tab marker.
    w->applyButton()->click();

    EXPECT_TRUE(p.hooks.shown.empty()) << p.hooks.shown[0].text;
    const auto novo = p.id("novo");
    ASSERT_NE(novo, 0);
    // Expects type O, enabled T and parent gerente, i.e. "OT" followed by gerente's id.
    EXPECT_EQ(p.value("select TIPO || ENAB || PRNT from TB_CA_AUSR where USRK = :u", {{"u", novo}}),
              "OT" + std::to_string(g));
    EXPECT_EQ(p.right(novo, "9.1 Função A"), "TF");
    EXPECT_EQ(p.right(novo, "9.2 Função B"), "TT");
    ASSERT_NE(w->userItem("novo"), nullptr);
    EXPECT_EQ(w->userItem("novo")->parent(), w->userItem("gerente"));
    EXPECT_FALSE(w->modified(TFAACMaintain::Usuarios));
    EXPECT_FALSE(w->applyButton()->isEnabled());
    EXPECT_EQ(p.events, (std::vector<std::string>{"insert novo"}));

    // "Direitos" of the new user: his rights against his manager's.
    select(w->usersTree(), w->userItem("novo"));
    w->usersMenu();
    w->rightsAction()->trigger();
    EXPECT_EQ(w->pages()->currentIndex(), TFAACMaintain::Permissoes);
    EXPECT_EQ(w->rightsUserBox()->currentText().toStdString(), "novo");
    ASSERT_NE(w->rightsItem("9.1 Função A"), nullptr);
    // VisibleOnly matches the "TF" stored for 9.1.
    EXPECT_EQ(w->rightsItem("9.1 Função A")->data(0, TFAACMaintain::kStateRole).toInt(),
              static_cast<int>(app::RightState::VisibleOnly));
    // Closing the window gives the tray's "Sobre" back.
    w->reject();
    EXPECT_TRUE(p.ac->trayAction(app::itAbout)->isEnabled());
}

TEST(UserMaintenance, MenusFollowThePlaceAndRemovalIsRefusedWithUsersBelow) {
    Program p;
    const auto op = p.user("operador", "O");
    const auto g = p.user("gerente", "M");
    p.user("sub", "O", g);
    p.logOn("Admin", "segredo");
    auto w = p.open();
    struct Case {
        const char* node;
        std::vector<std::string> menu;
        std::vector<std::string> types;
    };
    // Operators get "Excluir" but not "Incluir". A manager with users below gets "Incluir" but not
    // "Excluir", and only his own type is offered.
    const Case cases[] = {
        {"Admin", {"Direitos    ", "Incluir    "}, {"Administrador"}},
        {"gerente", {"Direitos    ", "Incluir    "}, {"Gerente"}},  // users below: keeps his type
        {"operador", {"Direitos    ", "Excluir    "}, {"Operador", "Gerente", "Autorizador"}},
        {"sub", {"Direitos    ", "Excluir    "}, {"Operador", "Gerente", "Autorizador"}},
    };
    for (const auto& c : cases) {
        select(w->usersTree(), w->userItem(c.node));
        EXPECT_EQ(offered(w->usersMenu()), c.menu) << c.node;
        std::vector<std::string> types;
        for (int i = 0; i < w->typeBox()->count(); ++i) types.push_back(w->typeBox()->itemText(i).toStdString());
        EXPECT_EQ(types, c.types) << c.node;
    }
    // The root: his password is changed on "Senha", and he stays active.
    select(w->usersTree(), w->userItem("Admin"));
    EXPECT_TRUE(w->passwordBox()->isReadOnly());
    EXPECT_EQ(w->activeBox()->count(), 1);
    EXPECT_EQ(w->managerBox()->currentText().toStdString(), "---");
    EXPECT_EQ(w->creatorBox()->text().toStdString(), "AAC");
    // The manager list of "sub": managers outside his branch.
    select(w->usersTree(), w->userItem("sub"));
    std::vector<std::string> managers;
    for (int i = 0; i < w->managerBox()->count(); ++i) managers.push_back(w->managerBox()->itemText(i).toStdString());
    EXPECT_EQ(managers, (std::vector<std::string>{"Admin", "gerente"}));
    // The tree is sorted by name under each manager.
    QTreeWidgetItem* root = w->usersTree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0).toStdString(), "gerente");
    EXPECT_EQ(root->child(1)->text(0).toStdString(), "operador");

    // Meanwhile another program placed a user below "operador": the removal is refused.
    p.inst.exec("update TB_CA_AUSR set PRNT = :o where USRK = :s", {{"o", op}, {"s", p.id("sub")}});
    select(w->usersTree(), w->userItem("operador"));
    // "Yes" to the confirmation. The removal then fails against the stored user below: an error is
    // shown, the row stays and no event fires.
    p.hooks.answers = {true};
    w->usersMenu();
    w->removeAction()->trigger();
    ASSERT_EQ(p.hooks.shown.size(), 2u);
    EXPECT_EQ(p.hooks.shown[0].text, "Este usuário não terá mais acesso a esta aplicação");
    EXPECT_EQ(p.hooks.shown[1].kind, "error");
    EXPECT_EQ(p.hooks.shown[1].text, "Erro: Este usuário não foi excluído");
    EXPECT_EQ(p.value("select count(*) from TB_CA_AUSR where USRK = :u", {{"u", op}}), "1");
    EXPECT_TRUE(p.events.empty());

    // Declining the question keeps him; "Yes" on a user without users below removes him.
    p.inst.exec("update TB_CA_AUSR set PRNT = :g where USRK = :s", {{"g", g}, {"s", p.id("sub")}});
    p.hooks.shown.clear();
    // Answers are used in order: "No" to the first removal and "Yes" to the second.
    p.hooks.answers = {false, true};
    select(w->usersTree(), w->userItem("sub"));
    w->usersMenu();
    w->removeAction()->trigger();
    EXPECT_NE(p.id("sub"), 0);
    w->removeAction()->trigger();
    EXPECT_EQ(p.id("sub"), 0);
    EXPECT_EQ(w->userItem("sub"), nullptr);
    // After the removal, the removed user's manager becomes current.
    EXPECT_EQ(w->usersTree()->currentItem(), w->userItem("gerente"));
    EXPECT_EQ(p.events, (std::vector<std::string>{"remove sub"}));
}

TEST(UserMaintenance, RenamingAsksAboutEveryApplicationAndEscRestores) {
    Program p;
    const auto op = p.user("operador", "O");
    p.logOn("Admin", "segredo");
    auto w = p.open();
    select(w->usersTree(), w->userItem("operador"));
    w->nameBox()->setFocus();
    QTest::keyClicks(w->nameBox(), "xyz");
    QTest::keyClick(w->nameBox(), Qt::Key_Escape);
    EXPECT_EQ(w->nameBox()->text().toStdString(), "operador");
    EXPECT_TRUE(w->isVisible());  // Esc in the box does not close the window
    // An emptied name comes back when the box is left.
    w->nameBox()->clear();
    w->cpfBox()->setFocus();
    EXPECT_EQ(w->nameBox()->text().toStdString(), "operador");

    w->nameBox()->setText("operador2");
    // The type change is applied together with the rename.
    w->typeBox()->setCurrentText("Autorizador");
    // "No" to the rename question cancels the whole apply. The name box reverts and neither the
    // name nor the type is stored, yet the chosen type stays pending, as the next apply stores
    // "Z".
    p.hooks.answers = {false};
    w->applyButton()->click();
    ASSERT_EQ(p.hooks.shown.size(), 1u);
    EXPECT_EQ(p.hooks.shown[0].kind, "question");
    EXPECT_EQ(p.hooks.shown[0].text, "O nome do usuário será modificado em todas as aplicações");
    EXPECT_EQ(w->nameBox()->text().toStdString(), "operador");
    EXPECT_EQ(p.value("select NAME from TB_CA_USR where IDNT = :u", {{"u", op}}), "operador");
    EXPECT_EQ(p.value("select TIPO from TB_CA_AUSR where USRK = :u", {{"u", op}}), "O");  // nothing stored

    // Only the name is typed again; the type chosen before is still pending.
    w->nameBox()->setText("operador2");
    p.hooks.answers = {true};
    w->applyButton()->click();
    EXPECT_EQ(p.value("select NAME from TB_CA_USR where IDNT = :u", {{"u", op}}), "operador2");
    EXPECT_EQ(p.value("select TIPO from TB_CA_AUSR where USRK = :u", {{"u", op}}), "Z");
    EXPECT_NE(w->userItem("operador2"), nullptr);
    // The rename is reported before the type change, and the type event already carries the new
    // name.
    EXPECT_EQ(p.events, (std::vector<std::string>{"rename operador operador2", "type operador2 O Z"}));

    // A name that exists already.
    p.user("outro", "O");
    // The window is reopened so that it loads the user added directly to the database.
    w->reject();
    w = p.open();
    select(w->usersTree(), w->userItem("operador2"));
    w->nameBox()->setText("outro");
    p.hooks.shown.clear();
    w->applyButton()->click();
    ASSERT_EQ(p.hooks.shown.size(), 1u);
    EXPECT_EQ(p.hooks.shown[0].text, "Este Usuário já existe");
    // The refused name leaves the page modified, so it can still be corrected or cancelled.
    EXPECT_TRUE(w->modified(TFAACMaintain::Usuarios));
}

TEST(UserMaintenance, HidingAFunctionFromAManagerHidesItBelowHim) {
    Program p;
    const auto admin = p.id("Admin");
    const auto g = p.user("gerente", "M");
    const auto sub = p.user("sub", "O", g);
    // All three users may see and use 9.1. 9.2 is visible only to Admin and gerente, and sub has
    // no row for it.
    for (const auto u : {admin, g, sub}) p.inst.addRight(u, "9.1 Função A", "T", "T");
    p.inst.addRight(admin, "9.2 Função B", "T", "F");
    p.inst.addRight(g, "9.2 Função B", "T", "F");
    p.logOn("Admin", "segredo");
    auto w = p.open();
    w->pages()->setCurrentIndex(TFAACMaintain::Permissoes);
    EXPECT_EQ(w->rightsTree()->topLevelItemCount(), 0);  // no user chosen yet

    // The root's own rights are shown but not switched.
    w->rightsUserBox()->setCurrentText("Admin");
    select(w->rightsTree(), w->rightsItem("9.1 Função A"));
    // The root's own rights offer no menu.
    EXPECT_TRUE(offered(w->rightsMenu()).empty());

    w->rightsUserBox()->setCurrentText("gerente");
    select(w->rightsTree(), w->rightsItem("9.2 Função B"));
    // The reference (the administrator) may only see 9.2: only "Visível" is offered.
    EXPECT_EQ(offered(w->rightsMenu()), (std::vector<std::string>{"Visível    "}));
    select(w->rightsTree(), w->rightsItem("9.1 Função A"));
    EXPECT_EQ(offered(w->rightsMenu()), (std::vector<std::string>{"Visível    ", "Habilitada    "}));
    // Switching "Visível" off on an item that is visible and enabled leaves it Neither and marks
    // it changed.
    w->rightsVisibleAction()->trigger();
    QTreeWidgetItem* item = w->rightsItem("9.1 Função A");
    EXPECT_EQ(item->data(0, TFAACMaintain::kStateRole).toInt(), static_cast<int>(app::RightState::Neither));
    EXPECT_TRUE(item->data(0, TFAACMaintain::kChangedRole).toBool());
    EXPECT_TRUE(w->modified(TFAACMaintain::Permissoes));
    // Use cannot come back while the function is hidden.
    w->rightsMenu();
    EXPECT_FALSE(w->rightsEnabledAction()->isEnabled());
    EXPECT_EQ(p.right(sub, "9.1 Função A"), "TT");  // nothing stored before "Aplicar"

    // Applying stores F/F for gerente and carries it down to sub below him. Admin, the reference,
    // is left untouched.
    w->applyButton()->click();
    EXPECT_TRUE(p.hooks.shown.empty());
    EXPECT_EQ(p.right(g, "9.1 Função A"), "FF");
    EXPECT_EQ(p.right(sub, "9.1 Função A"), "FF");
    EXPECT_EQ(p.right(admin, "9.1 Função A"), "TT");
    EXPECT_FALSE(w->modified(TFAACMaintain::Permissoes));
    EXPECT_FALSE(w->rightsItem("9.1 Função A")->data(0, TFAACMaintain::kChangedRole).toBool());

    // "sub" is now measured against his manager: 9.1 is gone from his list, stored as F/F.
    w->rightsUserBox()->setCurrentText("sub");
    EXPECT_EQ(w->rightsItem("9.1 Função A"), nullptr);
    EXPECT_NE(w->rightsItem("9.2 Função B"), nullptr);
}

TEST(UserMaintenance, PasswordTabMessages) {
    Program p;
    p.logOn("Admin", "segredo");
    auto w = p.open();
    w->pages()->setCurrentIndex(TFAACMaintain::Senha);
    w->currentBox()->setFocus();
    QTest::keyClicks(w->currentBox(), "errada");
    // Leaving the current box checks it at once: the wrong password is reported and the box
    // emptied.
    QTest::keyClick(w->currentBox(), Qt::Key_Down);  // arrows move between the boxes
    EXPECT_TRUE(w->newBox()->hasFocus());
    ASSERT_EQ(p.hooks.shown.size(), 1u);
    EXPECT_EQ(p.hooks.shown[0].kind, "error");
    EXPECT_EQ(p.hooks.shown[0].text, "Senha atual não confere");
    EXPECT_TRUE(w->currentBox()->text().isEmpty());

    // Up moves focus back to the current box.
    QTest::keyClick(w->newBox(), Qt::Key_Up);
    EXPECT_TRUE(w->currentBox()->hasFocus());
    QTest::keyClicks(w->currentBox(), "segredo");
    w->newBox()->setFocus();
    // A right current password is accepted without a message.
    EXPECT_EQ(p.hooks.shown.size(), 1u);
    QTest::keyClicks(w->newBox(), "nova");
    w->confirmBox()->setFocus();
    QTest::keyClicks(w->confirmBox(), "outra");
    // Leaving the confirmation with a different text reports it and empties only the confirmation.
    w->currentBox()->setFocus();
    ASSERT_EQ(p.hooks.shown.size(), 2u);
    EXPECT_EQ(p.hooks.shown[1].text, "Nova senha não foi confirmada");
    EXPECT_TRUE(w->confirmBox()->text().isEmpty());
    // Without a confirmed new password, the page does not count as modified.
    EXPECT_FALSE(w->modified(TFAACMaintain::Senha));

    // A new password changed after its confirmation empties the confirmation.
    w->confirmBox()->setText("nova");
    w->newBox()->setFocus();
    w->newBox()->setText("nova2");
    w->confirmBox()->setFocus();
    EXPECT_TRUE(w->confirmBox()->text().isEmpty());
    QTest::keyClicks(w->confirmBox(), "nova2");
    // A matching confirmation marks the page modified and enables "Aplicar".
    EXPECT_TRUE(w->modified(TFAACMaintain::Senha));
    EXPECT_TRUE(w->applyButton()->isEnabled());
    w->applyButton()->click();
    // Storing the password shows no message, empties all three boxes and returns focus to the
    // current box.
    EXPECT_EQ(p.hooks.shown.size(), 2u);
    for (QLineEdit* box : {w->currentBox(), w->newBox(), w->confirmBox()}) EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(w->currentBox()->hasFocus());

    // A separate access control logs on with the new password, which shows that it was stored.
    access::AccessControl again(p.inst.params(), access::kAppName);
    test::ScriptedPrompt fresh;
    fresh.answers = {{"Admin", "nova2"}};
    EXPECT_TRUE(again.Logon(fresh));
}

TEST(UserMaintenance, OperatorsSeeOnlyThemselvesAndNoFunctions) {
    Program p;
    p.user("operador", "O");
    p.logOn("operador", "operador-pw");
    auto w = p.open();
    // Operators lose the Funções tab and start on Senha.
    EXPECT_EQ(w->pages()->count(), 3);
    EXPECT_EQ(w->page(TFAACMaintain::Funcoes), nullptr);
    EXPECT_EQ(w->pages()->currentIndex(), TFAACMaintain::Senha);
    // The tree holds only the operator himself, with nobody below him.
    EXPECT_EQ(w->usersTree()->topLevelItemCount(), 1);
    EXPECT_EQ(w->usersTree()->topLevelItem(0)->childCount(), 0);
    select(w->usersTree(), w->userItem("operador"));
    EXPECT_EQ(offered(w->usersMenu()), (std::vector<std::string>{"Direitos    "}));
}

TEST(UserMaintenance, FunctionsTakenInRenamedAndAppliedToTheOpenWindows) {
    Program p;
    const auto admin = p.id("Admin");
    const auto op = p.user("operador", "O");
    // "Velha" is a stored function the program never registered, with full rights for Admin and
    // operador.
    p.inst.addRight(admin, "Velha", "T", "T");
    p.inst.addRight(op, "Velha", "T", "T");
    // main is shown so that the enabled and visible states of its buttons can be checked at the
    // end.
    p.main.show();
    p.logOn("Admin", "segredo");
    auto w = p.open();
    w->pages()->setCurrentIndex(TFAACMaintain::Funcoes);
    ASSERT_NE(w->programItem("9.1 Função A"), nullptr);
    // A program function not yet taken in is unlinked, and its single child names the window that
    // holds it.
    EXPECT_FALSE(w->programItem("9.1 Função A")->data(0, TFAACMaintain::kLinkedRole).toBool());
    ASSERT_EQ(w->programItem("9.1 Função A")->childCount(), 1);
    EXPECT_EQ(w->programItem("9.1 Função A")->child(0)->text(0).toStdString().find("TFoPrincipal - "), 0u);
    ASSERT_NE(w->storedItem("Velha"), nullptr);

    // ">" takes the selected program function in; "<=>" finds its counterpart.
    select(w->programTree(), w->programItem("9.1 Função A"));
    w->takeInButton()->click();
    EXPECT_TRUE(w->programItem("9.1 Função A")->data(0, TFAACMaintain::kLinkedRole).toBool());
    select(w->programTree(), w->programItem("9.1 Função A"));
    w->linkButton()->click();
    EXPECT_EQ(w->storedTree()->currentItem(), w->storedItem("9.1 Função A"));
    // The administrator keeps seeing it but may not use it.
    w->storedMenu();
    // Switching "Habilitada" off for Admin leaves 9.1 visible only.
    w->storedEnabledAction()->trigger();
    EXPECT_EQ(w->storedItem("9.1 Função A")->data(0, TFAACMaintain::kStateRole).toInt(),
              static_cast<int>(app::RightState::VisibleOnly));

    // Renaming "9.2" to the text of the uncontrolled stored "Velha" links the two.
    select(w->programTree(), w->programItem("9.2 Função B"));
    // askText answers the rename with "VEL|HA", which the test expects to link 9.2 with the stored
    // "Velha" and remove "Velha" from the stored list.
    w->askText = [](const QString&) { return std::optional<QString>("VEL|HA"); };
    // "Yes" to the question that the name changes in every application.
    p.hooks.answers = {true};
    w->programMenu();
    w->programRenameAction()->trigger();
    ASSERT_EQ(p.hooks.shown.size(), 1u);
    EXPECT_EQ(p.hooks.shown[0].text, "O nome da função será modificado em todas as aplicações");
    EXPECT_TRUE(w->programItem("9.2 Função B")->data(0, TFAACMaintain::kLinkedRole).toBool());
    EXPECT_EQ(w->storedItem("Velha"), nullptr);
    EXPECT_TRUE(w->modified(TFAACMaintain::Funcoes));

    // Applying stores the links. Admin keeps the visible-only 9.1, operador gets 9.1 as F/F, and
    // 9.2 takes over Velha's TT for operador while "Velha" itself is deleted.
    w->applyButton()->click();
    EXPECT_EQ(p.hooks.shown.size(), 1u) << p.hooks.shown.back().text;
    EXPECT_EQ(p.right(admin, "9.1 Função A"), "TF");
    EXPECT_EQ(p.right(op, "9.1 Função A"), "FF");
    EXPECT_EQ(p.right(op, "9.2 Função B"), "TT");  // the rights of "Velha" stay with it
    EXPECT_EQ(p.value("select count(*) from TB_CA_FNCT where HINT = 'Velha'"), "0");
    EXPECT_FALSE(w->modified(TFAACMaintain::Funcoes));
    EXPECT_TRUE(w->functionsStored());
    // Closing applies the administrator's new rights to the open windows.
    EXPECT_TRUE(p.a->isEnabled());
    // Accepting applies Admin's new rights to main: button a, which is function 9.1, is disabled
    // but still shown.
    w->accept();
    EXPECT_FALSE(p.a->isEnabled());
    EXPECT_TRUE(p.a->isVisible());
}

TEST(UserMaintenance, OpensFromTheMenuAndTheTrayOfTheMainWindow) {
    test::Installation inst;
    inst.addUser("velho", "v");
    // velho is listed in the authoriser table, and the rename below is expected to update this
    // row.
    inst.exec("insert into TB_AUTUSR (AU_USRAUT) values ('velho')");
    test::MainRun run;
    run.prompt.answers = {{"Admin", "segredo"}};
    run.start(inst);
    ASSERT_TRUE(run.settle());
    auto& main = *run.window;
    auto& hooks = run.hooks;

    // From the menu: the program's menu hints are its functions; a rename made here reaches
    // the program's own handler (the authoriser tables follow).
    bool seen = false, listed = false;
    // The window opens modally from the menu, so its handler is registered first. OK with a "Yes"
    // answer stores the rename.
    test::onModal<TFAACMaintain>([&](TFAACMaintain* w) {
        seen = w->windowTitle().toStdString() == "Controle de Acesso - Manutenção";
        // The program's own menu hints appear among the program functions.
        listed = w->programItem("2.99 Importar DTS") != nullptr;
        select(w->usersTree(), w->userItem("velho"));
        w->nameBox()->setText("novo");
        hooks.answers = {true};
        w->okButton()->click();
    });
    main.action("Cadastro de Usuários")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(listed);
    db::Session s(inst.params());
    auto rs = s.query("select count(*) from TB_AUTUSR where AU_USRAUT = 'novo'");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 1);
    // The result set is closed and the read committed before the window is opened again.
    rs.close();
    s.commit();

    // From the tray item.
    seen = false;
    test::onModal<TFAACMaintain>([&](TFAACMaintain* w) {
        seen = true;
        w->cancelButton()->click();
    });
    // The same window opens from the tray's maintenance item, and "Cancelar" closes it.
    main.accessControl().trayAction(app::itMaintenance)->trigger();
    EXPECT_TRUE(seen);
}

// Pictures of each tab, written only when ZAVDTS_SCREENSHOTS names a folder.
TEST(Screenshots, UserMaintenance) {
    const QString folder = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS"));
    if (folder.isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    Program p;
    const auto admin = p.id("Admin");
    const auto g = p.user("gerente", "M");
    const auto o = p.user("operador", "O", g);
    const auto z = p.user("autorizador", "Z");
    // A non-empty PASS puts the user among those awaiting a new password, as the last test shows.
    p.inst.exec("update TB_CA_AUSR set PASS = 'k9#Q' where USRK = :u", {{"u", z}});  // the earlier program's
    p.inst.exec("update TB_CA_USR set FULLNAME = 'Gerente Regional', CPF = '12345678909' where IDNT = :g", {{"g", g}});
    p.inst.addRight(admin, "9.1 Função A", "T", "T");
    p.inst.addRight(admin, "9.2 Função B", "T", "F");
    // Admin holds a right on a function that no button registers, so it appears as a stored
    // function that can be removed.
    p.inst.addRight(admin, "Função antiga", "F", "F");
    p.inst.addRight(g, "9.1 Função A", "T", "T");
    p.inst.addRight(g, "9.2 Função B", "T", "F");
    p.inst.addRight(o, "9.1 Função A", "T", "F");
    p.logOn("Admin", "segredo");
    auto w = p.open();
    w->resize(820, 520);
    QDir().mkpath(folder);
    const auto save = [&](const char* name) {
        // Gives pending paints time before the grab. A failed save returns only from this lambda.
        QTest::qWait(30);
        ASSERT_TRUE(w->grab().save(folder + "/" + name));
    };
    w->pages()->setCurrentIndex(TFAACMaintain::Senha);
    w->currentBox()->setText("segredo");
    w->newBox()->setText("nova");
    save("manutencao_senha.png");
    w->pages()->setCurrentIndex(TFAACMaintain::Usuarios);
    select(w->usersTree(), w->userItem("gerente"));
    w->fullNameBox()->setText("Gerente Regional Sul");
    save("manutencao_usuarios.png");
    w->pages()->setCurrentIndex(TFAACMaintain::Permissoes);
    w->rightsUserBox()->setCurrentText("operador");
    select(w->rightsTree(), w->rightsItem("9.1 Função A"));
    w->rightsMenu();
    w->rightsEnabledAction()->trigger();
    save("manutencao_permissoes.png");
    w->pages()->setCurrentIndex(TFAACMaintain::Funcoes);
    w->programTree()->expandAll();
    select(w->storedTree(), w->storedItem("Função antiga"));
    w->storedMenu();
    w->storedRemoveAction()->trigger();
    save("manutencao_funcoes.png");
    // The pop-up of the users tree on a manager.
    w->pages()->setCurrentIndex(TFAACMaintain::Usuarios);
    QMenu* menu = w->usersMenu();
    // The menu is popped up so that it has a window to grab, then hidden.
    menu->popup(w->mapToGlobal(QPoint(120, 160)));
    QTest::qWait(50);
    ASSERT_TRUE(menu->grab().save(folder + "/manutencao_menu_usuarios.png"));
    menu->hide();
}

TEST(UserMaintenance, UsersWithTheEarlierProgramsPasswordAreShownUntilGivenANewOne) {
    Program p;
    const auto velho = p.user("velho", "O");
    p.user("nova", "O");
    // A non-empty PASS marks velho as still holding the earlier program's password.
    p.inst.exec("update TB_CA_AUSR set PASS = 'Xq7!' where USRK = :u", {{"u", velho}});
    p.logOn("Admin", "segredo");
    {
        // This window is destroyed at the end of the block, before PASS is changed.
        auto w = p.open();
        w->pages()->setCurrentIndex(TFAACMaintain::Usuarios);
        EXPECT_TRUE(w->oldPasswordsLabel()->isVisible());
        EXPECT_EQ(w->oldPasswordsLabel()->text().toStdString(), "Aguardam nova senha (senha do programa anterior): velho");
        ASSERT_NE(w->userItem("velho"), nullptr);
        EXPECT_FALSE(w->userItem("velho")->toolTip(0).isEmpty());
        EXPECT_TRUE(w->userItem("nova")->toolTip(0).isEmpty());
        // velho's item has a tooltip and a different colour, while nova's has neither.
        EXPECT_NE(w->userItem("velho")->foreground(0).color(), w->userItem("nova")->foreground(0).color());
    }
    // A new password stored elsewhere (the command line's reset): the next opening shows nobody.
    p.inst.exec("update TB_CA_AUSR set PASS = '' where USRK = :u", {{"u", velho}});
    // Only a new opening reads the emptied PASS.
    auto w = p.open();
    w->pages()->setCurrentIndex(TFAACMaintain::Usuarios);
    EXPECT_FALSE(w->oldPasswordsLabel()->isVisible());
    EXPECT_TRUE(w->userItem("velho")->toolTip(0).isEmpty());
}

} // namespace
