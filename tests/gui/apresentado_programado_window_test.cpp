// Presented × programmed × approved from the desktop menu: its window offers the manager,
// municipality and hospital lists, runs the chosen month into the preview; pictures of the window
// and of a preview page.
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
#include "support/teto_fixture.hpp"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace a = test::approved;
namespace t = test::teto;

// Both the menu entry that is clicked and the caption the window must carry.
const char* const kItem = "Valor Apresentado x Programado x Aprovado";

TEST(ApresentadoProgramadoWindow, RunsFromTheMenuIntoThePreview) {
    // The session is closed at the end of the braces, before the program opens the same
    // installation.
    test::Installation inst;
    {
        db::Session s(inst.params());
        t::fill(s);
    }
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    bool listas = false;
    // The callback gets the opened window before the run: it records whether all three lists are
    // visible and picks t::kCmpt in the month box, which the page then shows as 11/2011.
    const test::PeloMenu m = test::executaPeloMenu(r, kItem, [&](TFoRelatorio* w) {
        listas = w->gradeGestor()->isVisible() && w->gradeMunicipio()->isVisible() && w->gradeHospital()->isVisible();
        w->competencias()->setCurrentText(QString::fromStdString(t::kCmpt));
    });
    EXPECT_EQ(m.objeto.toStdString(), "TFoLAIH13");
    EXPECT_EQ(m.titulo.toStdString(), kItem);
    EXPECT_TRUE(listas);
    EXPECT_EQ(m.tituloImpresso, reports::tituloImpresso(kItem));
    // The three managers on one page at least, the state manager first; the month chosen.
    ASSERT_GE(m.paginas, 1);
    EXPECT_TRUE(m.temNaPagina(0, "Gestor : E350000000 - SES SAO PAULO"));
    EXPECT_TRUE(m.temNaPagina(0, "Competência: 11/2011"));
    // A value the fixture's data must put on the first page.
    EXPECT_TRUE(m.temNaPagina(0, "133,33"));
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

using test::shotFolder;

TEST(Screenshots, ApresentadoProgramado) {
    if (shotFolder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s{inst.params()};
    t::fill(s);
    test::ReportState estado{s};
    // The window state is built for the fixture's open month t::kAberta.
    const app::AmbienteRelatorios amb = estado.ambiente(t::kAberta);
    {
        TFoRelatorio w(*reports::findReport("LAIH13"), amb);
        w.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.grab().save(shotFolder() + "/report_window_LAIH13.png"));
    }
    // The municipal manager's page at the page's width.
    reports::RunContext ctx{s};
    ctx.selection.cmpt = t::kCmpt;
    ctx.selection.gestor = {a::kMunicipal, true};
    ctx.cmptAberta = t::kAberta;
    ctx.caption = kItem;
    ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
    auto r = reports::runReport("LAIH13", ctx);
    // runReport returns a variant that holds a PreparedReport only when the run succeeded.
    ASSERT_TRUE(std::holds_alternative<reports::PreparedReport>(r));
    ASSERT_TRUE(test::salvaPrevia(std::get<reports::PreparedReport>(std::move(r)), shotFolder() + "/preview_LAIH13.png"));
}

} // namespace
