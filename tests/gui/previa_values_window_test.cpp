// Pictures of the prévia-values reports: a window and a preview page of each report.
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
#include "support/previa_fixture.hpp"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace a = test::approved;

// Pairs a report code with the caption given to its run; the preview loop below walks kCasos.
struct Caso {
    const char* code;
    const char* item;  // menu entry and window caption
};
const Caso kCasos[] = {
    {"LAIH15", "Valor da Prévia do MERAXI01 por Grupo, Subgrupo e Forma de Organização"},
    {"LAIH17", "Valor de Prévia do MERAXI01 por Complexidade e Financiamento"},
};

using test::shotFolder;

TEST(Screenshots, PreviaValues) {
    // Pictures are made only when ZAVDTS_SCREENSHOTS names a folder; otherwise the test is skipped
    // before any database is made.
    if (shotFolder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s{inst.params()};
    // The prévia fixture fills the new installation before ReportState reads it, so the window's
    // environment is built on the open competence kAberta.
    test::previa::fill(s);
    test::ReportState estado{s};
    const app::AmbienteRelatorios amb = estado.ambiente(test::previa::kAberta);
    {
        // The window lives in its own block and is closed and destroyed before the runs below;
        // only LAIH15's window is pictured.
        TFoRelatorio w(*reports::findReport("LAIH15"), amb);
        w.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.grab().save(shotFolder() + "/report_window_LAIH15.png"));
    }
    // A preview page of each report: the municipal manager's, at the page's width.
    for (const auto& c : kCasos) {
        // Runs each report without a window, for the municipal manager's competence, with a fixed
        // print time so the page does not carry the clock's time.
        reports::RunContext ctx{s};
        ctx.selection.cmpt = a::kCmpt;
        ctx.selection.gestor = {a::kMunicipal, true};
        ctx.cmptAberta = test::previa::kAberta;
        ctx.caption = c.item;
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        auto r = reports::runReport(c.code, ctx);
        // runReport returns a variant; anything other than a PreparedReport fails here, naming the
        // report code.
        ASSERT_TRUE(std::holds_alternative<reports::PreparedReport>(r)) << c.code;
        ASSERT_TRUE(test::salvaPrevia(std::get<reports::PreparedReport>(std::move(r)), shotFolder() + "/preview_" + QString::fromLatin1(c.code) + ".png"));
    }
}

} // namespace
