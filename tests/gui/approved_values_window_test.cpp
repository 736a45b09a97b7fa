// The approved-values reports from the desktop menu: each entry opens its window, which runs the
// report into the preview; the summary by complexity offers the manager list alone. Pictures of
// the windows and of a preview page of each report.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/approved_fixture.hpp"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace a = test::approved;

struct Caso {
    const char* code;
    const char* item;  // menu entry and window caption
};
const Caso kCasos[] = {
    {"LAIH30", "Valores Aprovados por Grupo, Subgrupo e Forma de Organização"},
    {"LAIH31", "Valores Aprovados por Complexidade e Financiamento"},
    {"LAIH33", "Resumo dos Valores Aprovados por CNES"},
    {"LAIH35", "Resumo dos Valores Aprovados por Complex. e Financ."},
    {"LAIH32", "Demonstrativo de AIHs Aprovadas"},
};

TEST(ApprovedWindows, RunFromTheMenuIntoThePreview) {
    test::Installation inst;
    {
        db::Session s(inst.params());
        a::fill(s);
    }
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.code);
        const test::PeloMenu m = test::executaPeloMenu(r, c.item);
        EXPECT_EQ(m.objeto.toStdString(), std::string("TFo") + c.code);
        EXPECT_EQ(m.titulo.toStdString(), c.item);
        EXPECT_EQ(m.cmpt.toStdString(), a::kCmpt);
        // A page per manager at least, the state manager's first.
        EXPECT_GE(m.paginas, 2);
        EXPECT_EQ(m.tituloImpresso, reports::tituloImpresso(c.item));
        EXPECT_TRUE(m.temNaPagina(0, "Gestor : E350000000 - SES SAO PAULO"));
    }
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

// The report windows' state over a month with approved values, as the main window keeps it.
struct Ambiente {
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s{inst.params()};
    test::ReportState estado{s};

    Ambiente() { a::fill(s); }
    std::unique_ptr<TFoRelatorio> janela(const std::string& code) {
        app::AmbienteRelatorios amb = estado.ambiente("201202");
        auto w = std::make_unique<TFoRelatorio>(*reports::findReport(code), amb);
        w->show();
        QApplication::processEvents();
        return w;
    }
};

TEST(ApprovedWindows, SummaryByComplexityOffersTheManagerListAlone) {
    Ambiente amb;
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.code);
        auto w = amb.janela(c.code);
        const bool soGestor = std::string(c.code) == "LAIH35";
        EXPECT_TRUE(w->gradeGestor()->isVisible());
        EXPECT_EQ(w->gradeMunicipio()->isVisible(), !soGestor);
        EXPECT_EQ(w->gradeHospital()->isVisible(), !soGestor);
        w->close();
    }
}

using test::shotFolder;

TEST(Screenshots, ApprovedValues) {
    if (shotFolder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    Ambiente amb;
    for (const char* code : {"LAIH30", "LAIH35"}) {
        auto w = amb.janela(code);
        w->grab().save(shotFolder() + "/report_window_" + QString::fromLatin1(code) + ".png");
        w->close();
    }
    // A preview page of each report: the municipal manager's, at the page's width.
    for (const auto& c : kCasos) {
        reports::RunContext ctx{amb.s};
        ctx.selection.cmpt = a::kCmpt;
        ctx.selection.gestor = {a::kMunicipal, true};
        ctx.caption = c.item;
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        auto r = reports::runReport(c.code, ctx);
        ASSERT_TRUE(std::holds_alternative<reports::PreparedReport>(r)) << c.code;
        ASSERT_TRUE(test::salvaPrevia(std::get<reports::PreparedReport>(std::move(r)), shotFolder() + "/preview_" + QString::fromLatin1(c.code) + ".png"));
    }
}

} // namespace
