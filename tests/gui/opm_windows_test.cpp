// The material (OPM) report windows: opened from their menu entries with their titles, run into
// the preview; and their pictures (the window and a real page of each report) for a look by eye.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/report_run.hpp"
#include "support/opm_fixture.hpp"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace opm = test::opm;

void preenche(const test::Installation& inst) {
    db::Session s(inst.params());
    opm::cadastro(s);
    opm::fill(s);
}

TEST(OpmWindows, RunFromTheMenuIntoThePreview) {
    test::Installation inst;
    preenche(inst);
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    const struct {
        const char* item;
        const char* windowClass;
        const char* titulo;  // printed: in capitals, accented letters too
        int paginas;         // the whole month
    } cases[] = {
        // A page per hospital and financing: FAEC at one hospital, MAC at both.
        {"Procedimento x Órtese e Prótese", "TFoLAIH66", "PROCEDIMENTO X ÓRTESE E PRÓTESE", 3},
        // A page per supplier, two of them running over a second page.
        {"OPM por Fornecedor", "TFoLAIH67", "OPM POR FORNECEDOR", 6},
        {"Valores de Fornecedor de OPM por CNES", "TFoLAIH68", "VALORES DE FORNECEDOR DE OPM POR CNES", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(r.window->action(c.item), nullptr);
        EXPECT_TRUE(r.window->action(c.item)->isEnabled());
        const test::PeloMenu m = test::executaPeloMenu(r, c.item);
        EXPECT_EQ(m.objeto.toStdString(), c.windowClass);
        EXPECT_EQ(m.titulo.toStdString(), c.item);
        EXPECT_EQ(m.cmpt.toStdString(), opm::kCmpt);
        EXPECT_EQ(m.paginas, c.paginas);
        EXPECT_EQ(m.tituloImpresso, c.titulo);
        EXPECT_TRUE(m.paisagem);
    }
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

TEST(Screenshots, OpmReports) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS"));
    if (out.isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    QDir().mkpath(out);
    test::Installation inst;
    preenche(inst);
    db::Session s{inst.params()};
    test::ReportState estado{s};
    const app::AmbienteRelatorios a = estado.ambiente("201202");
    for (const char* code : {"LAIH66", "LAIH67", "LAIH68"}) {
        TFoRelatorio w(*reports::findReport(code), a);
        w.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.grab().save(out + "/report_window_" + code + ".png"));
        std::optional<reports::PreparedReport> rep;
        w.mostraPreview = [&](const reports::PreparedReport& r) { rep = r; };
        w.imprimir();
        test::waitFor([&] { return !w.executando(); });
        ASSERT_TRUE(rep.has_value()) << code;
        ASSERT_TRUE(test::salvaPrevia(*rep, out + "/preview_" + code + ".png", QSize(1200, 860)));
        w.close();
    }
}

} // namespace
