// The main window of ZAVDTS on real databases: start-up, log-on, versions, server family,
// menu and rights.
#include "gui_support.hpp"

#include "consulta/consulta_bd_window.hpp"
#include "importdts/exclui_dts_window.hpp"
#include "importdts/importa_dts_window.hpp"
#include "reduzida/gera_reduzida_window.hpp"

#include "access/access_control_ui.hpp"
#include "access/texts.hpp"
#include "common/placeholder_window.hpp"
#include "reports/relatorio_window.hpp"
#include "reports/framework/catalogue.hpp"
#include "shell/configuracao_window.hpp"
#include "shell/main_menu.hpp"
#include "shell/primeira_execucao_window.hpp"
#include "shell/principal_window.hpp"
#include "access/ck_pass_window.hpp"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace zav;
using app::TFoPrincipal;

// The title the window carries once logged on, kept exactly as written, double space included.
const char* const kCaptionLogado = "Sistema de Consolidação de DTS -  Versão 4.50";

using test::MainRun;

TEST(MainWindow, GoodDatabaseLogsOnAndOffersTheMenu) {
    test::Installation inst;
    MainRun r;
    // The answer is typed in lower case, but the state holds the name as stored, so the log-on
    // matches the user name regardless of case.
    r.prompt.answers = {{"admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.hooks.terminated, 0);
    // Google Test streams the message only on failure, so front() is read only when shown is not
    // empty.
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
    EXPECT_TRUE(r.window->accessControl().IsLoggedOn());
    EXPECT_EQ(r.window->accessControl().core().state().userName, "Admin");  // as stored
    EXPECT_EQ(r.window->windowTitle().toStdString(), kCaptionLogado);
    EXPECT_EQ(r.window->statusPanel0().toStdString(), " Versão 4.50");
    EXPECT_FALSE(r.window->banner()->isVisible());
    EXPECT_TRUE(r.window->menuAttached());
    // These are read from the installation's database once connected.
    EXPECT_EQ(r.window->CMPTAberta, "201202");
    EXPECT_EQ(r.window->CodMun, "000000");
    EXPECT_EQ(r.window->CodUF, 0);
    EXPECT_TRUE(r.window->BDLocal);
    for (const char* item : {"Importar DTS", "Gerar Reduzida", "Configurar Banco de Dados", "Espelho de AIH", "Versão"})
        EXPECT_TRUE(r.window->action(item)->isEnabled()) << item;
    // The processed months are reachable from the menu.
    EXPECT_TRUE(r.window->action("Consulta Processamento")->isVisible());
    EXPECT_TRUE(r.window->action("Consulta Processamento")->isEnabled());
    // In production the development label stays hidden.
    EXPECT_FALSE(r.window->label("Label1")->isVisible());  // production: no development label

    // Opened from the menu just to look, the location dialog's "Cancel" only closes it.
    bool sawDialog = false;
    // The handler must be registered before trigger(), because the dialog runs modally inside that
    // call.
    test::onModal<app::TFoConfiguracao>([&](app::TFoConfiguracao* d) {
        sawDialog = true;
        d->cancelButton()->click();
    });
    r.window->action("Configurar Banco de Dados")->trigger();
    EXPECT_TRUE(sawDialog);
    // Cancelling a dialog opened from the menu neither ends the program nor drops the session.
    EXPECT_EQ(r.hooks.terminated, 0);
    EXPECT_NE(r.window->session(), nullptr);
}

TEST(MainWindow, DateBeforeTheReleaseConnectsNothing) {
    test::Installation inst;
    MainRun r;
    // The clock answers a day before the release, so start-up stops before connecting. The log-on
    // prompt is never asked, and the banner stays shown.
    r.start(inst, [] { return 20120327; });
    // A fixed wait is used here instead of settle().
    QTest::qWait(300);
    ASSERT_FALSE(r.hooks.shown.empty());
    EXPECT_EQ(r.hooks.shown.front().text, "Verifique a data do seu computador");
    EXPECT_EQ(r.window->session(), nullptr);
    EXPECT_EQ(r.prompt.asked, 0);
    EXPECT_FALSE(r.window->banner()->isHidden());
    // A command that needs the database says what keeps it away, not that its window is missing.
    for (const char* item : {"Importar DTS", "Espelho de AIH", "Consulta Processamento"}) {
        r.hooks.shown.clear();
        r.window->action(item)->trigger();
        ASSERT_EQ(r.hooks.shown.size(), 1u) << item;
        EXPECT_EQ(r.hooks.shown[0].kind, "error");
        EXPECT_EQ(r.hooks.shown[0].text, "Sem conexão com o Banco de Dados: Verifique a data do seu computador.\r\n"
                                         "Corrija a data e abra o programa de novo.");
    }
}

TEST(MainWindow, WithoutSettingsTheFirstRunWindowOpensTheLocationDialog) {
    test::Installation inst(true, false);
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    bool sawDialog = false;
    int cancelled = 0;
    // The first-run window's handler registers the location dialog's handlers itself. The first
    // Open click is cancelled, and the window must stay visible with the program running. The
    // second click fills in the database path and confirms.
    test::onModal<app::TFoPrimeiraExecucao>([&](app::TFoPrimeiraExecucao* w) {
        // Leaving the location dialog returns to the first-run window; the program goes on.
        test::onModal<app::TFoConfiguracao>([&](app::TFoConfiguracao* d) {
            ++cancelled;
            d->cancelButton()->click();
        });
        // The click runs the location dialog modally, so the cancel handler has finished by the
        // next line.
        w->botaoAbrir()->click();
        EXPECT_EQ(r.hooks.terminated, 0);
        EXPECT_TRUE(w->isVisible());
        test::onModal<app::TFoConfiguracao>([&](app::TFoConfiguracao* d) {
            sawDialog = true;
            EXPECT_TRUE(d->localOption()->isChecked());
            d->edit2()->setText(QString::fromStdString(inst.database));
            d->okButton()->click();
        });
        w->botaoAbrir()->click();
    });
    r.start(inst);
    ASSERT_TRUE(r.settle());
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(cancelled, 1);
    // The first-run window says what is missing: no connection error on top of it.
    EXPECT_TRUE(r.hooks.shown.empty()) << testing::PrintToString(r.hooks.texts());
    EXPECT_EQ(r.hooks.terminated, 0);
    EXPECT_TRUE(r.window->accessControl().IsLoggedOn()) << testing::PrintToString(r.hooks.texts());
    // After a confirmed open, the settings file holds the local path with no server and server
    // type 0.
    const auto s = shell::readLocationSettings(inst.dir.path() / shell::kLocationFileName);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->server, "");
    EXPECT_EQ(s->path, inst.database);
    EXPECT_EQ(s->serverType, 0);
    EXPECT_EQ(r.window->statusUsuario().toStdString(), " Usuário: Admin ");
    EXPECT_EQ(r.window->statusBanco().toStdString(), inst.database);
}

// An old station's settings file names the database by a Windows path: the message says that
// the path is not valid here, and the location dialog then takes this computer's path.
TEST(MainWindow, WindowsPathOfAnOldStationIsNamedAndTheDialogTakesThePathOfThisComputer) {
    test::Installation inst(true, false);
    const auto file = inst.dir.path() / shell::kLocationFileName;
    shell::LocationSettings old;
    old.path = "C:\\BDDTS\\BDDTS.FDB";
    shell::writeLocationSettings(file, old);
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    // Registered before start. The dialog comes after the Windows-path error and supplies this
    // computer's path, which is then written back to the settings.
    test::onModal<app::TFoConfiguracao>([&](app::TFoConfiguracao* d) {
        d->edit2()->setText(QString::fromStdString(inst.database));
        d->okButton()->click();
    });
    r.start(inst);
    ASSERT_TRUE(r.settle());
    ASSERT_FALSE(r.hooks.shown.empty());
    EXPECT_EQ(r.hooks.shown.front().kind, "error");
    EXPECT_EQ(r.hooks.shown.front().text, "O arquivo de configuração " + file.string() +
                                              " indica o banco de dados C:\\BDDTS\\BDDTS.FDB, um caminho do Windows "
                                              "que não é válido neste computador. Indique o caminho do banco de dados "
                                              "neste computador (menu Configuração, ou zavdts-cli --db CAMINHO).");
    EXPECT_TRUE(r.window->accessControl().IsLoggedOn()) << testing::PrintToString(r.hooks.texts());
    EXPECT_EQ(shell::readLocationSettings(file)->path, inst.database);
}

TEST(MainWindow, AFailedConnectionShowsTheErrorAndCancellingTheLocationDialogEndsTheProgram) {
    // The settings name a file that is there but is no database: not a first run.
    test::Installation inst(true, false);
    // A plain text file at the configured path makes the connection fail. Because the file exists,
    // this is not treated as a first run.
    const std::string broken = (inst.dir / "BDDTS_QUEBRADO.FDB").string();
    std::ofstream(broken) << "isto não é um banco de dados\n";
    shell::LocationSettings settings;
    settings.path = broken;
    shell::writeLocationSettings(inst.dir / shell::kLocationFileName, settings);
    MainRun r;
    bool sawFirstRun = false;
    // The 3000 ms handler for the first-run window must never fire in this case.
    test::onModal<app::TFoPrimeiraExecucao>([&](app::TFoPrimeiraExecucao*) { sawFirstRun = true; }, 3000);
    // Cancelling the location dialog after a failed connection ends the program.
    test::onModal<app::TFoConfiguracao>([](app::TFoConfiguracao* d) { d->cancelButton()->click(); });
    r.start(inst);
    ASSERT_TRUE(test::waitFor([&] { return r.hooks.terminated > 0; }));
    ASSERT_FALSE(r.hooks.shown.empty());
    EXPECT_EQ(r.hooks.shown.front().text, "Falha na conexão com o Banco de Dados.");
    EXPECT_FALSE(sawFirstRun);
    EXPECT_FALSE(r.window->accessControl().IsLoggedOn());
}

TEST(MainWindow, IncompatibleDatabaseShowsWhyAndRestrictsTheMenu) {
    struct Case {
        const char* update;
        std::string message;
    };
    // Each case alters the control record on a fresh installation. A database version of 460
    // against the program's 4.50 asks for a newer program, 440 asks for a database update, and a
    // release flag of '0' means the database is not for production.
    const Case cases[] = {
        {"update TB_CONTROLE set CTR_VERSAO_ZAVD = 460",
         "Versão incompatível com o Banco de Dados.\r\nAtualize o Programa ZAVDTS.exe (Versão: 4.60)"},
        {"update TB_CONTROLE set CTR_VERSAO_ZAVD = 440",
         "Versão incompatível com o Banco de Dados.\r\nAtualize o Banco de Dados BDDTS.FDB"},
        {"update TB_CONTROLE set CTR_PERMITE_RELEASE = '0'", "O Banco de Dados não é de produção."},
    };
    for (const auto& c : cases) {
        test::Installation inst;
        inst.exec(c.update);
        MainRun r;
        r.prompt.answers = {{"Admin", "segredo"}};
        r.start(inst);
        ASSERT_TRUE(r.settle()) << c.update;
        ASSERT_EQ(r.hooks.shown.size(), 1u) << c.update;
        EXPECT_EQ(r.hooks.shown[0].text, c.message);
        EXPECT_EQ(r.hooks.shown[0].kind, "error");
        EXPECT_EQ(r.hooks.terminated, 0);
        EXPECT_EQ(r.window->windowTitle().toStdString(), kCaptionLogado);
        // Only the fourth top menu stays on, so help, read-me and version remain reachable.
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.window->topMenu(i)->menuAction()->isEnabled()) << i;
        EXPECT_TRUE(r.window->topMenu(3)->menuAction()->isEnabled());
        for (const char* off : {"Configurar Banco de Dados", "Liberar Banco de Dados", "Controle de Acesso",
                                "Importar DTS", "Espelho de AIH"})
            EXPECT_FALSE(r.window->action(off)->isEnabled()) << off;
        for (const char* on : {"Tópicos da ajuda", "Leia-me", "Versão"})
            EXPECT_TRUE(r.window->action(on)->isEnabled()) << on;
        EXPECT_TRUE(r.window->menuAttached());
    }
}

TEST(MainWindow, ServerFamilyDecidesWhetherTheProgramGoesOn) {
    struct Case {
        std::string version;
        bool ends;
    };
    // The version string is injected in place of the server's answer. Only the Firebird 3.0 string
    // lets the program go on; the other two end it with one message quoting the string.
    const Case cases[] = {{"LI-V3.0.11.33637 Firebird 3.0", false}, {"WI-V1.5.5.4926 Firebird 1.5", true},
                          {"DESCONHECIDO", true}};
    for (const auto& c : cases) {
        test::Installation inst;
        MainRun r;
        r.prompt.answers = {{"Admin", "segredo"}};
        r.start(inst, {}, [&c] { return c.version; });
        // Waits until the control object exists, in both the cases that end and the one that goes
        // on.
        ASSERT_TRUE(test::waitFor([&] { return r.window->controle() != nullptr; })) << c.version;
        EXPECT_EQ(r.hooks.terminated > 0, c.ends) << c.version;
        if (c.ends) {
            ASSERT_EQ(r.hooks.shown.size(), 1u);
            EXPECT_EQ(r.hooks.shown[0].text, "A versão do FIREBIRD " + c.version +
                                                 " não é suportada pelo ZAVDTS.\nUtilize a Firebird 3.0 disponivel no site do zavd");
        } else {
            EXPECT_TRUE(r.hooks.shown.empty());
        }
    }
}

TEST(MainWindow, TheRealServerIsOfTheSupportedFamily) {
    test::Installation inst;
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    // No version string is injected, so the embedded engine's own answer must pass the family
    // check.
    r.start(inst);  // the embedded engine answers the version
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.hooks.terminated, 0);
}

TEST(MainWindow, LogonChancesDecide) {
    struct Case {
        std::vector<access::LogonPrompt::Answer> answers;
        bool loggedOn;
        int refusals;
    };
    // Three wrong passwords give three refusals, no log-on and the program's end. Two wrong then
    // the right one give a log-on after two refusals.
    const Case cases[] = {
        {{{"Admin", "x"}, {"Admin", "y"}, {"Admin", "z"}}, false, 3},
        {{{"Admin", "x"}, {"Admin", "y"}, {"Admin", "segredo"}}, true, 2},
    };
    for (const auto& c : cases) {
        test::Installation inst;
        MainRun r;
        r.prompt.answers = {c.answers.begin(), c.answers.end()};
        r.start(inst);
        ASSERT_TRUE(r.settle());
        EXPECT_EQ(r.window->accessControl().IsLoggedOn(), c.loggedOn);
        EXPECT_EQ(r.hooks.terminated > 0, !c.loggedOn);
        ASSERT_EQ(r.prompt.refusals.size(), static_cast<std::size_t>(c.refusals));
        for (const auto& m : r.prompt.refusals) EXPECT_EQ(m, "Acesso negado: Senha Inválida");
    }
}

TEST(MainWindow, PasswordDialogTwoWrongThenRight) {
    test::Installation inst;
    MainRun r;
    std::vector<std::string> typed = {"errada1", "errada2", "segredo"};
    auto next = std::make_shared<std::size_t>(0);
    // Held in a std::function so the lambda can register itself again from inside the handler.
    std::function<void()> arm;
    arm = [&, next] {
        // Each handler re-arms for the next password before pressing Enter, so the dialog that
        // follows a refusal finds a handler waiting. The shared counter picks the next word and
        // counts the dialogs.
        test::onModal<app::TFAACCkPass>([&, next](app::TFAACCkPass* d) {
            EXPECT_EQ(d->windowTitle().toStdString(), "Acesso à Aplicação");
            d->userBox()->setText("Admin");
            d->passwordBox()->setFocus();
            QTest::keyClicks(d->passwordBox(), QString::fromStdString(typed[*next]));
            ++*next;
            if (*next < typed.size()) arm();
            QTest::keyClick(d->passwordBox(), Qt::Key_Return);  // Enter in the password box submits
        });
    };
    arm();
    r.start(inst, {}, {}, false);
    ASSERT_TRUE(r.settle());
    EXPECT_TRUE(r.window->accessControl().IsLoggedOn());
    EXPECT_EQ(*next, 3u);
    // The two refusals appear as message boxes captioned "ZAVDTS", and the third try logs on.
    ASSERT_EQ(r.hooks.shown.size(), 2u);
    EXPECT_EQ(r.hooks.shown[0].text, "Acesso negado: Senha Inválida");
    EXPECT_EQ(r.hooks.shown[0].caption, "ZAVDTS");
}

TEST(MainWindow, RightsHideAndDisableMenuItems) {
    test::Installation inst;
    const auto maria = inst.addUser("maria", "m1");
    // Going by the expectations below, "F","F" hides and disables the item, "T","F" shows it
    // disabled, and "T","T" leaves it enabled.
    inst.addRight(maria, "2.99 Importar DTS", "F", "F");
    inst.addRight(maria, "2.4 Consultar Banco de Dados", "T", "F");
    inst.addRight(maria, "Espelho de AIH", "T", "T");
    MainRun r;
    r.prompt.answers = {{"maria", "m1"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    ASSERT_TRUE(r.window->accessControl().IsLoggedOn());
    EXPECT_FALSE(r.window->action("Importar DTS")->isVisible());
    EXPECT_FALSE(r.window->action("Importar DTS")->isEnabled());
    EXPECT_TRUE(r.window->action("Consultar Banco de Dados")->isVisible());
    EXPECT_FALSE(r.window->action("Consultar Banco de Dados")->isEnabled());
    EXPECT_TRUE(r.window->action("Espelho de AIH")->isEnabled());
    // No permission row: the item keeps its design state.
    EXPECT_TRUE(r.window->action("Gerar Reduzida")->isVisible());
    EXPECT_TRUE(r.window->action("Gerar Reduzida")->isEnabled());
    EXPECT_TRUE(r.window->action("Consulta Processamento")->isVisible());
}

TEST(MainWindow, MenuCaptionsHintsAndSeparators) {
    test::Installation inst;
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // Each '&' marks the menu's keyboard accelerator.
    const char* tops[] = {"&Configuração", "&Manutenção", "Re&latórios", "&Ajuda"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.window->topMenu(i)->title().toStdString(), tops[i]);
    EXPECT_EQ(r.window->menuBar()->actions().size(), 4);
    // Short hint as tool tip, long hint in the status panel while hovering.
    QAction* lib = r.window->action("Liberar Banco de Dados");
    EXPECT_EQ(lib->toolTip().toStdString(), "1.4 Liberar BD");
    // Hovering puts the long hint into status panel 1, while the tool tip keeps the short hint.
    lib->showStatusText(r.window->menuBar());
    EXPECT_EQ(r.window->statusPanel1().toStdString(),
              " Execute a função de Liberação do Banco de Dados, somente se tiver certeza que nenhum outro Usuário "
              "está utilizando o Banco.");
    QAction* imp = r.window->action("Importar DTS");
    imp->showStatusText(r.window->menuBar());
    // This item's panel text is its short hint, with the leading space both panel texts have.
    EXPECT_EQ(r.window->statusPanel1().toStdString(), " 2.99 Importar DTS");
    // Separators: Configuração 2, Manutenção 2, Ajuda 1 (hidden).
    auto separators = [](QMenu* m, bool visibleOnly) {
        int n = 0;
        for (QAction* a : m->actions()) n += a->isSeparator() && (!visibleOnly || a->isVisible());
        return n;
    };
    EXPECT_EQ(separators(r.window->topMenu(0), false), 2);
    EXPECT_EQ(separators(r.window->topMenu(1), false), 2);
    // The catalogue's 11, and the one before the monthly panel at the end.
    EXPECT_EQ(separators(r.window->topMenu(2), false), 12);
    EXPECT_EQ(r.window->topMenu(2)->actions().last(), r.window->action("Painel"));
    EXPECT_EQ(separators(r.window->topMenu(3), false), 1);
    // The help menu's single separator exists but is hidden.
    EXPECT_EQ(separators(r.window->topMenu(3), true), 0);
    // Every report of the catalogue is in "Re&latórios".
    for (const auto& rep : reports::catalogue()) EXPECT_NE(r.window->action(QString::fromStdString(rep.caption)), nullptr) << rep.caption;
}

// Triggers a menu item and answers the caption of the window of class T it opened (empty when
// none opened), closing it.
template <class T>
std::string tituloAberto(TFoPrincipal& main, const char* item) {
    // Stays empty if no window of class T opens, so a wrong window class shows up as an empty
    // caption.
    QString title;
    test::onModal<T>([&](T* w) {
        title = w->windowTitle();
        w->reject();
    });
    main.action(item)->trigger();
    return title.toStdString();
}

TEST(MainWindow, CommandsOpenTheirWindows) {
    test::Installation inst;
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // Windows this version has open for real: each opens with its caption and closes again.
    const std::pair<const char*, std::string> real[] = {
        {"Gerar Reduzida", tituloAberto<app::TFoGeraReduzida>(*r.window, "Gerar Reduzida")},
        {"Consultar Banco de Dados", tituloAberto<app::TFoConsultaBD>(*r.window, "Consultar Banco de Dados")},
        {"Importar DTS", tituloAberto<app::TFoImportaDTS>(*r.window, "Importar DTS")},
        {"Excluir DTS", tituloAberto<app::TFoExcluiDTS>(*r.window, "Excluir DTS Carregado")},
        {"Valores Brutos de Produção", tituloAberto<app::TFoRelatorio>(*r.window, "Valores Brutos de Produção")},
    };
    for (const auto& [caption, seen] : real) EXPECT_EQ(seen, caption);
    // Help and read-me go to the desktop's opener; "Versão" shows the About window.
    r.window->action("Tópicos da ajuda")->trigger();
    r.window->action("Leia-me")->trigger();
    // The hooks record the URLs instead of opening them. Help points to ajuda.html at the "Ajuda"
    // anchor.
    ASSERT_EQ(r.hooks.urls.size(), 2u);
    EXPECT_TRUE(r.hooks.urls[0].toLocalFile().endsWith("ajuda.html"));
    EXPECT_EQ(r.hooks.urls[0].fragment().toStdString(), "Ajuda");
    EXPECT_TRUE(r.hooks.urls[1].toLocalFile().endsWith("leiame_ZAVDTS.txt"));
    r.window->action("Versão")->trigger();
    ASSERT_NE(r.window->sobre(), nullptr);
    // The About window shows the program's version next to the database's.
    EXPECT_EQ(r.window->sobre()->versaoPrograma().toStdString(), "4.50");
    EXPECT_EQ(r.window->sobre()->versaoBanco().toStdString(), "5.40");
    // The lock is released after the REDUZIDA window closed.
    r.window->controle()->LeControle(true);
    EXPECT_FALSE(r.window->controle()->EmAtualizacao);
}

TEST(MainWindow, UserRenamedElsewhereFollowsInTheAuthoriserTables) {
    test::Installation inst;
    inst.exec("insert into TB_AUTUSR (AU_USRAUT) values ('velho')");
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    auto& ac = r.window->accessControl();
    ASSERT_TRUE(ac.onChangeUserName);
    // Calls the rename callback directly. A fresh session then finds exactly one authoriser row
    // under the new name.
    ac.onChangeUserName("velho", "novo");
    db::Session s(inst.params());
    auto rs = s.query("select count(*) from TB_AUTUSR where AU_USRAUT = 'novo'");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 1);
}

} // namespace

namespace {

TEST(MainWindow, LockCommandsFollowTheControlRecord) {
    test::Installation inst;
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // Another module holds the lock: "Gerar Reduzida" says the system is busy and opens nothing.
    inst.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_MODULO_ATIVO = 'Outro', CTR_CT_ATU_BD = 1");
    inst.exec("insert into TB_PR (PR_CMPT, PR_NUM, PR_DESCRICAO, PR_CONCLUIDO) values ('201202', '0001', 'aberto', 'N')");
    bool opened = false;
    // The handler waits 1500 ms. The 1600 ms wait after trigger() lets that time run out, so a
    // window that opened would have been seen.
    test::onModal<app::PlaceholderWindow>([&](app::PlaceholderWindow* w) {
        opened = true;
        w->accept();
    }, 1500);
    r.window->action("Gerar Reduzida")->trigger();
    QTest::qWait(1600);
    EXPECT_FALSE(opened);
    ASSERT_EQ(r.hooks.shown.size(), 1u);
    // The busy message is whatever the control object's TextoOcupado() gives.
    EXPECT_EQ(r.hooks.shown[0].text, r.window->controle()->TextoOcupado());
    // On a database elsewhere the hand release refuses to run.
    r.window->BDLocal = false;
    r.window->action("Liberar Banco de Dados")->trigger();
    ASSERT_EQ(r.hooks.shown.size(), 2u);
    EXPECT_EQ(r.hooks.shown[1].text, "Esta função só pode ser executada\r\nno servidor do banco de dados.");
    r.window->controle()->LeControle(true);
    EXPECT_TRUE(r.window->controle()->EmAtualizacao);
    // Here it releases the lock, silently.
    r.window->BDLocal = true;
    r.window->action("Liberar Banco de Dados")->trigger();
    EXPECT_EQ(r.hooks.shown.size(), 2u);
    r.window->controle()->LeControle(true);
    EXPECT_FALSE(r.window->controle()->EmAtualizacao);
}

} // namespace
