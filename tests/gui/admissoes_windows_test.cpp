// The births, elective surgery and paediatric cardiac surgery windows: opened from their menu
// entries with their titles, the competência box only where the report has one, and runs that
// reach the preview; pictures of the windows and of a real preview page of each.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/filtro_av_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/report_run.hpp"
#include "support/admissoes_fixture.hpp"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace fx = test::i22;

TEST(AdmissoesWindows, RunFromTheMenuIntoThePreview) {
    test::Installation inst;
    {
        db::Session s(inst.params());
        fx::base(s);
        fx::fill(s);
    }
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // competencia is whether the window shows its competência box; pages is the page count the
    // preview must get.
    const struct {
        const char* item;
        const char* windowClass;
        bool competencia;
        int pages;
    } cases[] = {
        {"Percentuais de Cesarianas", "TFoLAIH11", true, 1},
        {"AIHs de Cirurgia Eletiva", "TFoLaih23", true, 1},
        {"Acompanhamento de Cirurgias Cardiacas Pediatricas", "TFoLAIH36", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Opens the window from its menu entry and runs it; every field checked below comes from
        // the PeloMenu it returns.
        const test::PeloMenu m = test::executaPeloMenu(r, c.item);
        EXPECT_EQ(m.objeto.toStdString(), c.windowClass);
        EXPECT_EQ(m.titulo.toStdString(), c.item);
        EXPECT_EQ(m.cmpt.toStdString(), "201201");  // the list's row still names the header's month
        EXPECT_EQ(m.cmptVisivel, c.competencia);
        EXPECT_EQ(m.paginas, c.pages);
        EXPECT_EQ(m.tituloImpresso, reports::tituloImpresso(c.item));
        // Every case, even the one without the box, prints January 2012 in its page header.
        EXPECT_TRUE(m.tem("Competência: 01/2012"));
    }
    // No message may have been shown during the runs; if one was, its text is printed with the
    // failure.
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

// Only runs when ZAVDTS_SCREENSHOTS names a folder, and writes its pictures there.
TEST(Screenshots, AdmissoesReports) {
    const char* out = std::getenv("ZAVDTS_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s(inst.params());
    fx::base(s);
    fx::fill(s);
    // A second manager sharing the CNES, so the pages show a manager break and long names.
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E355030000', 'SECRETARIA DE ESTADO DA SAUDE DE SAO "
           "PAULO - DEPTO REGIONAL')");
    // The hospital under the second manager with the fixture's CNES, then three admissions; the
    // third, from 201012, takes extra fields the first two leave out.
    test::lines::hospital(s, "E355030000", fx::kCnes, "HOSPITAL ESTADUAL DE REFERENCIA EM CARDIOLOGIA PEDIATRICA", "355030");
    test::lines::aih(s, {"E355030000", 1, "201201", "3512500009001", fx::kCnes, "355030", "0407010010"});
    test::lines::linha(s, {"E355030000", 1, "201201", "3512500009001", fx::kCnes, "355030", "0407010010"}, 1, 123456.78);
    test::lines::aih(s, {"E355030000", 2, "201201", "3512100009002", fx::kCnes, "355030", "0411010034"});
    test::lines::aih(s, {"E355030000", 3, "201012", "3510100009003", fx::kCnes, "355030", "0406010013", "0", "04"});
    // A message row for the third admission of 201012, with the CNES bound through the :h
    // parameter.
    s.exec("insert into TB_HAIH_MSG (AMS_OE_GESTOR, AMS_TIPO_MSG, AMS_NUM_AIH, AMS_CNES, AMS_CMPT, AMS_SEQ_PRINC, "
           "AMS_PA_INDX, AMS_COD, AMS_NO_ARQ_REMESSA) values ('E355030000', '4', '3510100009003', :h, '201012', 3, 0, "
           "'000003', 'R')",
           {{"h", fx::kCnes}});
    test::ReportState estado{s};
    // The windows share the report state for month 201202.
    const app::AmbienteRelatorios a = estado.ambiente("201202");
    for (const char* code : {"LAIH11", "LAIH23", "LAIH36"}) {
        TFoRelatorio w(*reports::findReport(code), a);
        w.show();
        QApplication::processEvents();
        w.grab().save(QString::fromLatin1(out) + "/report_window_" + QString::fromLatin1(code) + ".png");
        std::optional<reports::PreparedReport> pronto;
        // Replaces the preview with a capture, so printing stores the prepared report instead of
        // opening a window.
        w.mostraPreview = [&](const reports::PreparedReport& r) { pronto = r; };
        w.imprimir();
        // Printing runs in the background; waiting until the window stops running makes the
        // prepared report available to check.
        test::waitFor([&] { return !w.executando(); });
        ASSERT_TRUE(pronto.has_value()) << code;
        ASSERT_TRUE(test::salvaPrevia(*pronto, QString::fromLatin1(out) + "/preview_" + QString::fromLatin1(code) + ".png"));
        w.close();
    }
}

} // namespace
