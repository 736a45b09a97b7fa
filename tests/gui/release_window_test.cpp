// The release program's window: the installed version, the ladder on its worker thread with
// the memo filling as it goes, the "Instalar"/"Sair" button and Ctrl+Alt+L.
#include "gui_support.hpp"

#include "access/access_control_ui.hpp"
#include "release/principal_window.hpp"
#include "shell/controle.hpp"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::rel::TFoPrincipal;

// Holds the hooks, the scripted login and the release window for one test. `start` must come
// before `settle`, and `memo` is only usable after that.
struct ReleaseRun {
    test::RecordingHooks hooks;
    test::ScriptedPrompt prompt;
    std::unique_ptr<TFoPrincipal> window;
    void start(const test::Installation& inst) {
        prompt.answers = {{"Admin", "segredo"}};
        TFoPrincipal::Options o;
        // The window reads its settings from the temporary installation's folder.
        o.settingsFolder = inst.dir.path();
        o.prompt = &prompt;
        window = std::make_unique<TFoPrincipal>(o);
        window->show();
    }
    // Succeeds either when the control record has loaded or when the program has asked to
    // terminate, for example after a refused login.
    bool settle() {
        return test::waitFor([this] { return window->controle() != nullptr || hooks.terminated > 0; });
    }
    // Newlines become '|', so a leading '|' means the memo's first line is blank and "||" means a
    // blank line between messages.
    std::string memo() const { return window->memo()->toPlainText().replace('\n', '|').toStdString(); }
};

TEST(ReleaseWindow, CaptionAndButtonsFollowTheRecordedVersion) {
    struct Case {
        const char* update;
        const char* button;
        std::string memo;
    };
    // A recorded version equal to or above the program's 4.50 offers "Sair"; only an older one,
    // 440 here, offers "Instalar".
    const Case cases[] = {
        {nullptr, "Sair", "|Versão 4.50 instalada"},
        {"update TB_CONTROLE set CTR_VERSAO_ZAVD = 460", "Sair", "|Versão 4.60 instalada"},
        {"update TB_CONTROLE set CTR_VERSAO_ZAVD = 440", "Instalar", "|Versão 4.40 instalada"},
    };
    for (const auto& c : cases) {
        test::Installation inst;
        if (c.update) inst.exec(c.update);
        ReleaseRun r;
        r.start(inst);
        ASSERT_TRUE(r.settle());
        // The caption shows the program's own version whatever the database records.
        EXPECT_EQ(r.window->windowTitle().toStdString(), "Release 4.50");
        EXPECT_EQ(r.window->btnInstalar()->text().toStdString(), c.button) << (c.update ? c.update : "");
        EXPECT_EQ(r.memo(), c.memo);
        EXPECT_EQ(r.window->btnVersao()->text().toStdString(), "Versão Atual");
    }
}

TEST(ReleaseWindow, InstallRunsTheMissingStepsOnAWorkerThread) {
    test::Installation inst(false);  // the base layout, as an old installation
    inst.exec("update TB_CONTROLE set CTR_VERSAO_ZAVD = 440, CTR_VERSAO_BDZAV = 540");
    ReleaseRun r;
    r.start(inst);
    ASSERT_TRUE(r.settle());
    ASSERT_EQ(r.window->btnInstalar()->text().toStdString(), "Instalar");
    r.window->btnInstalar()->click();
    // These are checked right after the click: the install is under way and both buttons stay
    // disabled until it ends.
    EXPECT_TRUE(r.window->instalando());
    EXPECT_FALSE(r.window->btnInstalar()->isEnabled());
    EXPECT_FALSE(r.window->btnVersao()->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return !r.window->instalando(); }, 120000));
    const std::string expected = "|Versão 4.40 instalada||Instalando Versão 4.50 do Sistema||Concluindo...|"
                                 "Versão 4.50 instalada||Instalação concluída com sucesso";
    EXPECT_EQ(r.memo(), expected);
    EXPECT_EQ(r.window->btnInstalar()->text().toStdString(), "Sair");
    EXPECT_TRUE(r.window->btnInstalar()->isEnabled());
    ASSERT_NE(r.window->controle(), nullptr);
    EXPECT_EQ(r.window->controle()->VersaoProgramaBD, 450);
    {
        // The query tool's database user came with the installation: tables to read, none of
        // the protected ones.
        db::Session s(inst.params());
        // The first column counts the query user's SELECT grants, and the second counts how many
        // of them fall on TB_CA_ tables or TB_CONTROLE.
        auto rs = s.query("select count(*), sum(case when rdb$relation_name starting with 'TB_CA_' or "
                          "rdb$relation_name = 'TB_CONTROLE' then 1 else 0 end) from rdb$user_privileges "
                          "where rdb$user = 'ZAVCONSULTA' and rdb$privilege = 'S'");
        ASSERT_TRUE(rs.next());
        EXPECT_GT(rs.integer(0), 30);
        EXPECT_EQ(rs.integer(1), 0);
    }
    // "Sair" ends the program.
    r.window->btnInstalar()->click();
    // The hooks record the termination request instead of ending the test process.
    EXPECT_EQ(r.hooks.terminated, 1);
}

TEST(ReleaseWindow, DatabaseAtThisVersionWithoutTheQueryUserGetsIt) {
    test::Installation inst;
    // The program version is already 4.50 here, yet the missing grants alone make the window offer
    // "Instalar".
    inst.exec("revoke all on all from ZAVCONSULTA");  // made before the query user existed
    ReleaseRun r;
    r.start(inst);
    ASSERT_TRUE(r.settle());
    ASSERT_EQ(r.window->btnInstalar()->text().toStdString(), "Instalar");
    r.window->btnInstalar()->click();
    ASSERT_TRUE(test::waitFor([&] { return !r.window->instalando(); }, 120000));
    // No version steps appear in the memo; only the grants are applied.
    EXPECT_EQ(r.memo(), "|Versão 4.50 instalada||Instalação concluída com sucesso");
    EXPECT_EQ(r.window->btnInstalar()->text().toStdString(), "Sair");
    db::Session s(inst.params());
    auto rs = s.query("select (select count(*) from rdb$user_privileges where rdb$user = 'ZAVCONSULTA'), "
                      "CTR_VERSAO_ZAVD, CTR_VERSAO_BDZAV from TB_CONTROLE");
    ASSERT_TRUE(rs.next());
    // The grants are restored, and neither recorded version moves: 450 and 540 stay.
    EXPECT_EQ(rs.integer(0), 55);
    EXPECT_EQ(rs.integer(1), 450);
    EXPECT_EQ(rs.integer(2), 540);
}

TEST(ReleaseWindow, FailingStepIsReportedInTheMemo) {
    test::Installation inst(false);
    inst.exec("update TB_CONTROLE set CTR_VERSAO_ZAVD = 290, CTR_VERSAO_BDZAV = 100");
    {
        db::Session s(inst.params());
        // The table already exists, so the step that creates it fails.
        s.execRaw("CREATE TABLE TB_RSTR (RSTR_COD INTEGER)");  // step 3.00 creates it
    }
    ReleaseRun r;
    r.start(inst);
    ASSERT_TRUE(r.settle());
    r.window->btnInstalar()->click();
    ASSERT_TRUE(test::waitFor([&] { return !r.window->instalando(); }, 120000));
    EXPECT_TRUE(r.memo().ends_with("|Não foi possível completar a Instalação")) << r.memo();
    EXPECT_EQ(r.window->btnInstalar()->text().toStdString(), "Sair");
    // A failed ladder leaves the recorded program version at 290.
    EXPECT_EQ(r.window->controle()->VersaoProgramaBD, 290);
}

TEST(ReleaseWindow, CtrlAltLReleasesTheLockAndEnablesInstalar) {
    test::Installation inst;
    // The lock appears as held by another module, counted once.
    inst.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_MODULO_ATIVO = 'Outro', CTR_CT_ATU_BD = 1");
    ReleaseRun r;
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // Disabling the button first makes the shortcut's effect observable.
    r.window->btnInstalar()->setEnabled(false);
    QTest::keyClick(r.window.get(), Qt::Key_L, Qt::ControlModifier);  // not the right keys
    EXPECT_FALSE(r.window->btnInstalar()->isEnabled());
    QTest::keyClick(r.window.get(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(r.window->btnInstalar()->isEnabled());
    // Re-reading the control record shows the lock was cleared in the database, not just in the
    // window.
    r.window->controle()->LeControle(true);
    EXPECT_FALSE(r.window->controle()->EmAtualizacao);
}

TEST(ReleaseWindow, VersaoAtualShowsTheAboutWindow) {
    test::Installation inst;
    ReleaseRun r;
    r.start(inst);
    ASSERT_TRUE(r.settle());
    r.window->btnVersao()->click();
    ASSERT_NE(r.window->sobre(), nullptr);
    EXPECT_TRUE(r.window->sobre()->isVisible());
    // The about window reports the same program version as the caption.
    EXPECT_EQ(r.window->sobre()->versaoPrograma().toStdString(), "4.50");
}

} // namespace
