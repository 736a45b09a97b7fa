// The gross production report from the desktop menu: its window offers the manager, municipality
// and hospital lists, runs the chosen month into the preview; pictures of the window and of a
// preview page.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/approved_fixture.hpp"
#include "support/producao_fixture.hpp"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace a = test::approved;
namespace p = test::producao;

const char* const kItem = "Valores Brutos de Produção";

TEST(ProducaoBrutaWindow, RunsFromTheMenuIntoThePreview) {
    test::Installation inst;
    {
        db::Session s(inst.params());
        p::fill(s);
    }
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    bool listas = false;
    const test::PeloMenu m = test::executaPeloMenu(r, kItem, [&](TFoRelatorio* w) {
        listas = w->gradeGestor()->isVisible() && w->gradeMunicipio()->isVisible() && w->gradeHospital()->isVisible();
        w->competencias()->setCurrentText(QString::fromStdString(p::kCmpt));
    });
    EXPECT_EQ(m.objeto.toStdString(), "TFoLAIH16");
    EXPECT_EQ(m.titulo.toStdString(), kItem);
    EXPECT_TRUE(listas);
    EXPECT_EQ(m.tituloImpresso, reports::tituloImpresso(kItem));
    // A page per manager, the state manager's first; the month chosen, not the approved one.
    ASSERT_EQ(m.paginas, 2);
    EXPECT_TRUE(m.temNaPagina(0, "Gestor : E350000000 - SES SAO PAULO"));
    EXPECT_TRUE(m.temNaPagina(1, "EXECUTOR : (CPF)  12345678901 - MARIA DA SILVA"));
    EXPECT_TRUE(m.temNaPagina(1, "423,50"));
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

using test::shotFolder;

TEST(Screenshots, ProducaoBruta) {
    if (shotFolder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s{inst.params()};
    p::fill(s);
    test::ReportState estado{s};
    const app::AmbienteRelatorios amb = estado.ambiente("201202");
    {
        TFoRelatorio w(*reports::findReport("LAIH16"), amb);
        w.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.grab().save(shotFolder() + "/report_window_LAIH16.png"));
    }
    // The municipal manager's page at the page's width.
    reports::RunContext ctx{s};
    ctx.selection.cmpt = p::kCmpt;
    ctx.selection.gestor = {a::kMunicipal, true};
    ctx.cmptAberta = "201202";
    ctx.caption = kItem;
    ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
    auto r = reports::runReport("LAIH16", ctx);
    ASSERT_TRUE(std::holds_alternative<reports::PreparedReport>(r));
    ASSERT_TRUE(test::salvaPrevia(std::get<reports::PreparedReport>(std::move(r)), shotFolder() + "/preview_LAIH16.png"));
}

} // namespace
