// The About window and the new-version notice.
#include "gui_support.hpp"

#include "db/session.hpp"
#include "shell/controle.hpp"
#include "shell/sobre_window.hpp"
#include "shell/version_notice.hpp"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace zav;

// With no control record, the window shows the expected numbers without a point, "450" and "540".
// Once a record is set, the numbers carry a point, "4.40" and "5.40".
TEST(About, ShowsTheRecordedVersionsOrTheExpectedNumbers) {
    test::Installation inst;
    inst.exec("update TB_CONTROLE set CTR_VERSAO_ZAVD = 440");
    app::TFoSobre about{shell::DeploymentSettings{}};
    about.showAbout();
    EXPECT_EQ(about.versaoPrograma().toStdString(), "450");
    EXPECT_EQ(about.versaoBanco().toStdString(), "540");
    about.close();
    db::Session s(inst.params());
    shell::TControle c(s.transaction(), 540, 0, 450);
    about.setControle(&c);
    about.showAbout();
    EXPECT_EQ(about.versaoPrograma().toStdString(), "4.40");
    EXPECT_EQ(about.versaoBanco().toStdString(), "5.40");
    EXPECT_EQ(about.height(), 429);
    // Escape closes the window.
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

// Runs one notice against a given address and waits up to 15 s for its finished callback. The
// notice is parented to `window`, and run returns whether start began a fetch.
struct NoticeRun {
    test::ScratchDir dir;
    test::RecordingHooks hooks;
    QWidget window;
    std::optional<QString> result;
    bool run(const std::string& url) {
        shell::DeploymentSettings d;
        d.versionInfoUrl = url;
        d.site = "https://exemplo.invalid/zavdts";
        auto* n = new app::VersionNotice(&window, dir.path(), d);
        n->finished = [this](const QString& s) { result = s; };
        const bool started = n->start();
        test::waitFor([this] { return result.has_value(); }, 15000);
        return started;
    }
};

TEST(VersionNotice, NewerVersionOfThisCompetenciaIsAnnounced) {
    NoticeRun r;
    const auto source = r.dir / "fonte.txt";
    {
        QFile f(QString::fromStdString(source.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the text under the first header is shown, and its last four digits 0460 appear as
        // "04.60". The second block is left out.
        f.write("zavdtsversaoinfo2012020460\r\nNovos relatórios\r\nCorreções na importação\r\n"
                "zavdtsversaoinfo2012010470\r\nnão deve aparecer\r\n");
    }
    EXPECT_TRUE(r.run(QUrl::fromLocalFile(QString::fromStdString(source.string())).toString().toStdString()));
    ASSERT_TRUE(r.result);
    ASSERT_EQ(r.hooks.shown.size(), 1u);
    EXPECT_EQ(r.hooks.shown[0].text, "ATENÇÃO:\nEXISTE NOVA VERSÃO DO SISTEMA DISPONÍVEL NO SITE DO ZAVD \n"
                                     "(https://exemplo.invalid/zavdts)\n\nVersão : 04.60\nNovos relatórios\n"
                                     "Correções na importação\n");
    // The fetched text is kept in the scratch folder as zavdtsinfo.txt.
    EXPECT_TRUE(std::filesystem::exists(r.dir / "zavdtsinfo.txt"));
}

TEST(VersionNotice, FailuresAndOldVersionsStaySilent) {
    const struct {
        std::string url;
        bool starts;
    } cases[] = {
        {"", false},                                  // no address: nothing fetched
        {"http://127.0.0.1:9/zavdtsinfo.txt", true},  // nobody answers
        {"file:///nao/existe/zavdtsinfo.txt", true},
    };
    // Even when nothing is fetched or the fetch fails, finished still reports. Nothing is shown
    // and no zavdtsinfo.txt is written.
    for (const auto& c : cases) {
        NoticeRun r;
        EXPECT_EQ(r.run(c.url), c.starts) << c.url;
        EXPECT_TRUE(r.result) << c.url;
        EXPECT_TRUE(r.hooks.shown.empty()) << c.url;
        EXPECT_FALSE(std::filesystem::exists(r.dir / "zavdtsinfo.txt")) << c.url;
    }
    NoticeRun old;
    const auto source = old.dir / "fonte.txt";
    {
        QFile f(QString::fromStdString(source.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Version 04.50 is not newer than the program's 450, so no notice is shown.
        f.write("zavdtsversaoinfo2012020450\nnada\n");
    }
    old.run(QUrl::fromLocalFile(QString::fromStdString(source.string())).toString().toStdString());
    EXPECT_TRUE(old.hooks.shown.empty());
}

} // namespace
