// Pictures of the windows for a look by eye: written only when ZAVDTS_SCREENSHOTS names a
// folder (scripts/screenshots does).
#include "gui_support.hpp"

#include "access/ck_pass_window.hpp"
#include "common/artwork.hpp"
#include "release/principal_window.hpp"
#include "shell/configuracao_window.hpp"
#include "shell/primeira_execucao_window.hpp"
#include "shell/principal_window.hpp"
#include "shell/sobre_window.hpp"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;

// Read afresh on each call; an unset variable gives an empty string, which makes the test skip.
QString folder() { return QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS")); }

// Creates the folder, with any missing parents, on each call. A failed save stops only this
// helper, not the calling test, and reports the file's path.
void save(QWidget* w, const char* name) {
    QDir().mkpath(folder());
    const QString file = folder() + "/" + name;
    ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
}

TEST(Screenshots, Windows) {
    if (folder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    test::Installation inst;
    test::RecordingHooks hooks;
    test::ScriptedPrompt prompt;
    // One log-on answer, the administrator's name and password, for the prompt the main window
    // asks.
    prompt.answers = {{"Admin", "segredo"}};
    app::TFoPrincipal::Options o;
    o.settingsFolder = inst.dir.path();
    o.programFolder = inst.dir.path();
    o.prompt = &prompt;
    o.versionNotice = false;
    app::TFoPrincipal main(o);
    main.resize(1100, 720);
    main.show();
    // Before the log-on: the start-up banner.
    save(&main, "principal_iniciando.png");
    // The log-on is over once the window has its control record and the start-up banner is hidden.
    ASSERT_TRUE(test::waitFor([&] { return main.controle() && !main.banner()->isVisible(); }));
    // Puts the hint of the "Importar DTS" item on the status line; the short wait lets it paint
    // before the grab.
    main.action("Importar DTS")->showStatusText(main.menuBar());
    QTest::qWait(50);
    save(&main, "principal.png");
    // Three slideshow ticks bring a later background picture to the top.
    for (int i = 0; i < 3; ++i) main.slideshowTick();
    save(&main, "principal_fundo3.png");
    // The six background pictures side by side.
    QImage sheet(3 * 360, 2 * 230, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // The painter lives in its own block so it ends before the sheet is saved.
        QPainter p(&sheet);
        for (int n = 0; n < 6; ++n) p.drawImage((n % 3) * 360, (n / 3) * 230, app::artwork::background(n, QSize(356, 226)));
    }
    ASSERT_TRUE(sheet.save(folder() + "/fundos.png"));
    // The third top menu, the reports menu in the menu table.
    QMenu* rel = main.topMenu(2);
    rel->popup(main.mapToGlobal(QPoint(100, 92)));
    QTest::qWait(50);
    save(rel, "menu_relatorios.png");
    // Hidden so it does not cover the windows grabbed after it.
    rel->hide();

    app::TFoConfiguracao::Binding b;
    b.settingsFile = inst.dir / shell::kLocationFileName;
    app::TFoConfiguracao conf(b);
    conf.show();
    save(&conf, "configuracao.png");
    conf.hide();

    // The first run: nothing configured yet.
    app::TFoPrimeiraExecucao::Binding fb;
    // A folder with no settings in it, so the first-run window shows nothing configured.
    fb.settingsFolder = inst.dir / "nova";
    app::TFoPrimeiraExecucao first(fb);
    first.show();
    save(&first, "primeira_execucao.png");
    first.hide();

    app::TFAACCkPass pass;
    pass.prepare("Admin", false);
    pass.show();
    save(&pass, "logon.png");
    pass.hide();

    // After setControle, the About window shows the versions recorded by the logged-on main
    // window.
    app::TFoSobre about{shell::DeploymentSettings{}};
    about.setControle(main.controle());
    about.showAbout();
    save(&about, "sobre.png");
    about.hide();

    test::Installation old(false);
    // Records older versions, 4.40 and 5.40, so the release window has an earlier installation to
    // show and install over.
    old.exec("update TB_CONTROLE set CTR_VERSAO_ZAVD = 440, CTR_VERSAO_BDZAV = 540");
    test::ScriptedPrompt p2;
    p2.answers = {{"Admin", "segredo"}};
    app::rel::TFoPrincipal::Options ro;
    ro.settingsFolder = old.dir.path();
    ro.prompt = &p2;
    app::rel::TFoPrincipal rel2(ro);
    rel2.show();
    ASSERT_TRUE(test::waitFor([&] { return rel2.controle() != nullptr; }));
    save(&rel2, "release_inicio.png");
    rel2.btnInstalar()->click();
    // Installing may take up to 120000 ms (two minutes) before the window stops reporting work in
    // progress.
    ASSERT_TRUE(test::waitFor([&] { return !rel2.instalando(); }, 120000));
    save(&rel2, "release.png");
}

} // namespace
