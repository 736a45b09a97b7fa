// The report preview on a report prepared by a real run ("AIHs Rejeitadas" on a small
// consolidated database): pages, zoom, keyboard, saved-report files, PDF and printing, and the
// empty preview that the "Salvo em Arquivo" menu item opens.
#include "gui_support.hpp"

#include "preview/preview_window.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/framework/saved_report.hpp"
#include "reports/registry.hpp"
#include "shell/principal_window.hpp"
#include "support/run_program.hpp"
#include "util/files.hpp"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace zav;
using reports::PreparedReport;

// Every TB_HAIH, TB_HERR and TB_HVPRV row inserted below uses this manager code and this month,
// and the run's selection uses the same month, so the report's selection covers all 150 AIHs.
const std::string kSP = "M355030000";
const std::string kCmpt = "201201";

// Appends 1000 + seq to a fixed prefix, so each seq from 1 to 150 gets a distinct number with a
// four-digit tail: seq 1 gives "3512000001001" and seq 150 gives "3512000001150".
std::string numAih(int seq) { return "351200000" + std::to_string(1000 + seq); }

// A database with 150 rejected AIHs of one manager in two hospitals, and the report run on it.
PreparedReport aihsRejeitadas() {
    // The session works on a copy of the full database inside a scratch folder, and every insert
    // below goes into that copy.
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(dir.path());
    db::Session s(p);
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
    // Both hospitals belong to kSP. Their validity range runs from 200801 to 999999, so it covers
    // the report's month.
    for (auto [cnes, name] : {std::pair{"2077485", "HOSPITAL ALFA"}, std::pair{"2077396", "HOSPITAL BETA"}})
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
               "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, '355030', '35', 'R')",
               {{"g", kSP}, {"c", std::string(cnes)}, {"n", std::string(name)}});
    // Every TB_HERR row below carries ER_COD '010001', which matches this item, so each rejection
    // has a description.
    s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
           "values ('0027', '010001', '200801', '999999', 'PROCEDIMENTO INCOMPATIVEL')");
    // Seq 1 to 75 go to the first hospital and 76 to 150 to the second. That is enough lines for
    // the report to run to several pages, and the first test requires at least three.
    for (int seq = 1; seq <= 150; ++seq) {
        const std::string cnes = seq <= 75 ? "2077485" : "2077396";
        // One parameter set serves both the AIH and the error insert. The TB_HVPRV insert has no
        // :cnes, so it gets its own set without that key.
        const db::Params a{{"g", kSP}, {"s", std::int64_t{seq}}, {"c", kCmpt}, {"n", numAih(seq)}, {"cnes", cnes}};
        s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, "
               "AH_IDENT, AH_PROC_REALIZADO, AH_DT_SAIDA, AH_SITUACAO, AH_NO_ARQ_REMESSA) values (:g, :s, :c, :n, "
               ":cnes, '355030', '0001', '1', '0303140151', '20120115', '1', 'R')",
               a);
        // Each AIH gets exactly one error row with the same manager, sequence, month and number,
        // at item index 0.
        s.exec("insert into TB_HERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, ER_COD, "
               "ER_COMPL, ER_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :cnes, 0, '010001', 'C', 'R')",
               a);
        // Every AIH carries the same value, 1234.5.
        s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_VALOR, "
               "VPRV_NO_ARQ_REMESSA) values (:g, :s, :c, :n, 1234.5, 'R')",
               {{"g", kSP}, {"s", std::int64_t{seq}}, {"c", kCmpt}, {"n", numAih(seq)}});
    }
    reports::RunContext ctx{s};
    ctx.selection.cmpt = kCmpt;
    ctx.caption = "AIHs Rejeitadas";
    // A fixed printing time keeps the pages identical from one run to the next, so equality checks
    // against sample() and text searches do not depend on the clock.
    ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
    auto r = reports::runReport("LAIH02R", ctx);
    // runReport answers a variant. Anything other than a prepared report throws, and that fails
    // the first test that calls sample().
    if (!std::holds_alternative<PreparedReport>(r)) throw std::runtime_error("the report came out empty");
    return std::get<PreparedReport>(r);
}

// Prepared once: several tests look at the same report.
const PreparedReport& sample() {
    // As a function-local static, the report is built on the first call and shared by every later
    // test in the process. If the build throws, C++ retries the initialisation on the next call.
    static const PreparedReport r = aihsRejeitadas();
    return r;
}

std::string pdfToText(const std::string& file) {
    // "-layout" keeps the page's columns and "-" sends the text to standard output. A non-zero
    // exit is only a non-fatal expectation, and the output is returned anyway.
    const auto r = test::runProgram("/usr/bin/pdftotext", {"-layout", file, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

int pdfPages(const std::string& file) {
    const auto r = test::runProgram("/usr/bin/pdfinfo", {file});
    const auto pos = r.out.find("Pages:");
    // std::stoi skips the spaces after the label, so "Pages:          3" gives 3. The result is -1
    // when the line is absent, for example when pdfinfo could not read the file.
    return pos == std::string::npos ? -1 : std::stoi(r.out.substr(pos + 6));
}

// Counts pixels whose gray level is below 100 on the 0–255 scale. The tests demand more than 500
// of them, which separates a drawn page from a blank sheet.
int inkedPixels(const QImage& img) {
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++dark;
    return dark;
}

std::string label(const app::TQRPreview& p) { return p.pageLabel()->text().toStdString(); }

// Shown and active, so that the window's shortcuts reach it.
void showActive(QWidget& w) {
    // A fixed size makes the zoom and layout results the same on every machine.
    w.resize(900, 700);
    w.show();
    w.activateWindow();
    // An ASSERT inside a void helper only returns from the helper. The calling test carries on
    // even if the window never became active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST(Preview, RealReportHasSeveralPagesAndNavigates) {
    const PreparedReport& r = sample();
    // The key walk below visits page 3, so fewer pages would make its expectations meaningless.
    ASSERT_GE(r.pages.size(), 3u);
    const int n = static_cast<int>(r.pages.size());
    app::TQRPreview p(r);
    showActive(p);
    EXPECT_EQ(p.windowTitle().toStdString(), "AIHS REJEITADAS");
    EXPECT_EQ(p.pageCount(), n);
    EXPECT_EQ(p.currentPage(), 1);
    EXPECT_EQ(label(p), "Página 1 de " + std::to_string(n));
    EXPECT_FALSE(p.action("actAnterior")->isEnabled());
    // Kept so the next page's picture can be shown to differ from it.
    const QImage first = p.pageWidget()->grab().toImage();

    // Buttons, then keys: PgDown/PgUp, End/Home; moves past either end do nothing.
    p.action("actProxima")->trigger();
    EXPECT_EQ(p.currentPage(), 2);
    EXPECT_EQ(label(p), "Página 2 de " + std::to_string(n));
    const QImage second = p.pageWidget()->grab().toImage();
    EXPECT_NE(first, second) << "the view still shows the first page";
    EXPECT_GT(inkedPixels(second), 500);
    // The preview reads from the page file only the page it draws.
    p.action("actUltima")->trigger();
    EXPECT_EQ(p.currentPage(), n);
    // The count is taken after the jump to the last page and before grabbing. The single extra
    // read then comes from painting, not from navigating.
    const std::size_t reads = p.report()->pages.reads();
    const QImage last = p.pageWidget()->grab().toImage();
    EXPECT_EQ(p.report()->pages.reads(), reads + 1);
    EXPECT_GT(inkedPixels(last), 500);
    EXPECT_FALSE(p.action("actProxima")->isEnabled());
    // Moving past the last page must leave the page unchanged.
    p.action("actProxima")->trigger();
    EXPECT_EQ(p.currentPage(), n);
    p.action("actPrimeira")->trigger();
    EXPECT_EQ(p.currentPage(), 1);

    struct Key {
        Qt::Key key;
        int page;
    };
    // Each entry is a key press and the page expected after it. PageDown on page n and PageUp on
    // page 1 test the ends.
    for (const Key& k : {Key{Qt::Key_PageDown, 2}, Key{Qt::Key_PageDown, 3}, Key{Qt::Key_PageUp, 2},
                         Key{Qt::Key_End, n}, Key{Qt::Key_PageDown, n}, Key{Qt::Key_Home, 1}, Key{Qt::Key_PageUp, 1}}) {
        QTest::keyClick(&p, k.key);
        EXPECT_EQ(p.currentPage(), k.page) << "after key " << k.key;
    }
    // Esc closes the preview.
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_FALSE(p.isVisible());
}

TEST(Preview, ZoomModesFitTheView) {
    app::TQRPreview p(sample());
    showActive(p);
    // The viewport size with no scroll bars showing, which is the room a whole page has to fit in.
    const QSize room = p.view()->maximumViewportSize();
    auto sheet = [&] { return p.pageWidget()->size(); };

    p.setZoom(app::TQRPreview::Zoom::WholePage);
    const double whole = p.scale();
    EXPECT_LE(sheet().width(), room.width());
    EXPECT_LE(sheet().height(), room.height());
    // Either the height or the width is used up, within a few pixels.
    EXPECT_TRUE(room.height() - sheet().height() < 4 || room.width() - sheet().width() < 4)
        << sheet().width() << "x" << sheet().height() << " in " << room.width() << "x" << room.height();

    p.setZoom(app::TQRPreview::Zoom::PageWidth);
    // Page width makes the sheet taller than the view, so a vertical scroll bar appears. Events
    // must run for the viewport to narrow before measuring.
    QApplication::processEvents();
    const double width = p.scale();
    EXPECT_GT(width, whole);
    EXPECT_LE(sheet().width(), p.view()->viewport()->width());
    // The sheet fills the narrowed viewport to within 6 pixels without exceeding it.
    EXPECT_GT(sheet().width(), p.view()->viewport()->width() - 6);
    EXPECT_GT(sheet().height(), room.height()) << "a portrait page at page width is taller than the view";

    // 100 %: an A4 sheet 210 mm wide at the screen's resolution, plus the border.
    p.setZoom(app::TQRPreview::Zoom::Actual);
    // 100 % follows the screen's resolution against 96 dpi: at 96 dpi the scale is 1.0 and at 120
    // dpi it is 1.25.
    EXPECT_DOUBLE_EQ(p.scale(), p.logicalDpiX() / 96.0);
    // After removing the 24-pixel border, A4's 210 mm at 96 dpi is 210 / 25.4 × 96 ≈ 793.7 pixels,
    // so the sheet is about 818 pixels wide.
    EXPECT_NEAR(sheet().width() - 24, 210 / 25.4 * p.logicalDpiX(), 1.5);

    // The keys + and - step the zoom and leave the fitting modes.
    const double before = p.scale();
    QTest::keyClick(&p, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(p.scale(), before * 1.25);
    EXPECT_EQ(p.zoomMode(), app::TQRPreview::Zoom::Free);
    QTest::keyClick(&p, Qt::Key_Minus);
    QTest::keyClick(&p, Qt::Key_Minus);
    // The steps multiply: before × 1.25 / 1.25 / 1.25 = before / 1.25.
    EXPECT_DOUBLE_EQ(p.scale(), before / 1.25);

    // A fitting mode follows the window's size.
    p.setZoom(app::TQRPreview::Zoom::PageWidth);
    p.resize(1200, 700);
    QApplication::processEvents();
    // The 1200-pixel window gives a wider viewport than the 900-pixel one, so page width now needs
    // a larger scale.
    EXPECT_GT(p.scale(), width);
}

TEST(Preview, SavedReportLoadsBackEqualInAnEmptyPreview) {
    // Collects every message box the preview would show. The test ends by requiring none.
    test::RecordingHooks hooks;
    test::ScratchDir dir;
    app::TQRPreview p(sample());
    int asked = 0;
    // Stands in for the save dialog. It receives the suggested name and returns the chosen path.
    p.nomeParaSalvar = [&](const QString& suggested) {
        ++asked;
        EXPECT_TRUE(suggested.endsWith("AIHS REJEITADAS.zrel")) << suggested.toStdString();
        return QString::fromStdString((dir / "rejeitadas").string());  // the extension is added
    };
    showActive(p);
    // Ctrl+S reaches the save command through the window's shortcut, which is why showActive comes
    // first.
    QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    const auto file = dir / "rejeitadas.zrel";
    ASSERT_TRUE(std::filesystem::exists(file));

    app::TQRPreview empty(std::nullopt);
    EXPECT_FALSE(empty.hasReport());
    EXPECT_EQ(empty.pageCount(), 0);
    EXPECT_EQ(empty.currentPage(), 0);
    EXPECT_EQ(empty.windowTitle().toStdString(), "Impressão de Relatório Salvo em Arquivo");
    // With no report, every command except opening a file stays off.
    for (const char* a : {"actImprimir", "actSalvar", "actPdf", "actProxima"})
        EXPECT_FALSE(empty.action(a)->isEnabled()) << a;
    EXPECT_TRUE(empty.action("actAbrir")->isEnabled());

    empty.nomeParaAbrir = [&] { return QString::fromStdString(file.string()); };
    showActive(empty);
    QTest::keyClick(&empty, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(empty.hasReport());
    // The loaded report must equal the one saved in every field, which shows that saving and
    // loading round-trip.
    EXPECT_EQ(*empty.report(), sample());
    EXPECT_EQ(empty.currentPage(), 1);
    EXPECT_EQ(label(empty), "Página 1 de " + std::to_string(sample().pages.size()));
    EXPECT_EQ(empty.windowTitle().toStdString(), "AIHS REJEITADAS");
    EXPECT_TRUE(empty.action("actImprimir")->isEnabled());
    EXPECT_TRUE(hooks.shown.empty());
}

TEST(Preview, DamagedFilesAreRefusedAndThePreviewCarriesOn) {
    test::RecordingHooks hooks;
    test::ScratchDir dir;
    // The serialized form of a sound report is the base from which the damaged variants are cut.
    const std::string good = reports::serializeReport(sample());
    struct Case {
        const char* name;
        std::string contents;
        // When false, the file is never written, so opening it exercises the missing-file path.
        bool create = true;
    };
    const Case cases[] = {
        {"cortado.zrel", good.substr(0, good.size() / 2)},
        {"lixo.zrel", std::string("\x89PNG\r\n\x1a\n\0\0\0 garbage", 20)},
        {"vazio.zrel", ""},
        {"numero.zrel", [&] {
             // A coordinate that is not a number.
             std::string s = good;
             // Puts an 'x' right after the first "\nT\t" in the serialized text, so the field that
             // follows no longer parses as a number.
             s.insert(s.find("\nT\t") + 3, "x");
             return s;
         }()},
        {"inexistente.zrel", "", false},
    };
    // Each damaged file is tried on an empty preview and on one already showing a report. Neither
    // may lose its state.
    app::TQRPreview empty(std::nullopt);
    app::TQRPreview full(sample());
    // Page 2 rather than 1 shows that a refused open does not reset the current page.
    full.goToPage(2);
    for (const auto& c : cases) {
        const auto file = dir / c.name;
        // The temporary stream writes and closes at the end of the statement, before abrir() reads
        // the file. Binary mode keeps the bytes as given.
        if (c.create) std::ofstream(file, std::ios::binary) << c.contents;
        for (app::TQRPreview* p : {&empty, &full}) {
            hooks.shown.clear();
            p->nomeParaAbrir = [&] { return QString::fromStdString(file.string()); };
            p->abrir();
            ASSERT_EQ(hooks.shown.size(), 1u) << c.name;
            EXPECT_EQ(hooks.shown[0].kind, "error");
            EXPECT_FALSE(hooks.shown[0].text.empty());
            // The "not a valid saved report" wording is required only for files that exist and
            // have content. A missing or empty file only needs some non-empty error text.
            if (c.create && !c.contents.empty()) {
                EXPECT_NE(hooks.shown[0].text.find("não é um relatório salvo válido"), std::string::npos)
                    << c.name << ": " << hooks.shown[0].text;
            }
        }
        EXPECT_FALSE(empty.hasReport()) << c.name;
        EXPECT_EQ(label(empty), "Nenhum relatório");
        ASSERT_TRUE(full.hasReport());
        EXPECT_EQ(*full.report(), sample()) << c.name;
        EXPECT_EQ(full.currentPage(), 2);
    }
    // Still usable: a sound file loads afterwards.
    reports::saveReport(sample(), dir / "bom.zrel");
    empty.nomeParaAbrir = [&] { return QString::fromStdString((dir / "bom.zrel").string()); };
    hooks.shown.clear();
    empty.abrir();
    EXPECT_TRUE(hooks.shown.empty());
    EXPECT_EQ(empty.pageCount(), static_cast<int>(sample().pages.size()));
}

TEST(Preview, PdfExportAndPrintingCarryThePages) {
    test::RecordingHooks hooks;
    test::ScratchDir dir;
    const PreparedReport& r = sample();
    const int n = static_cast<int>(r.pages.size());
    app::TQRPreview p(r);

    const std::string pdf = (dir / "rejeitadas.pdf").string();
    // The name returned has no extension, and the file checked is rejeitadas.pdf, so the export
    // adds ".pdf".
    p.nomeParaPdf = [&](const QString&) { return QString::fromStdString((dir / "rejeitadas").string()); };
    p.exportarPdf();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // One PDF page for each report page.
    EXPECT_EQ(pdfPages(pdf), n);
    const std::string text = pdfToText(pdf);
    EXPECT_NE(text.find("SISTEMA DE CONSOLIDAÇÃO DE DTS - ZAVDTS"), std::string::npos);
    EXPECT_NE(text.find("AIHS REJEITADAS"), std::string::npos);
    // The footer of the last page carries the page count.
    EXPECT_NE(text.find("Página: " + std::to_string(n)), std::string::npos);
    EXPECT_NE(text.find(numAih(150)), std::string::npos);

    // Printing pages 2 to 3 to a printer that writes a PDF file.
    // The printer chosen in the set-up is the one printing uses.
    const std::string printed = (dir / "impresso.pdf").string();
    // Stands in for the printer set-up dialog and turns the printer into a PDF writer. Returning
    // true accepts the set-up, and the later print uses this printer.
    p.dialogoConfigurar = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed));
        return true;
    };
    p.action("actConfigurar")->trigger();
    int dialogs = 0;
    p.dialogoImprimir = [&](QPrinter&, int& from, int& to) {
        ++dialogs;
        from = 2;
        to = 3;
        return true;
    };
    p.imprimir();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(std::filesystem::exists(printed));
    EXPECT_EQ(pdfPages(printed), 2);
    const std::string ptext = pdfToText(printed);
    EXPECT_NE(ptext.find("Página: 2"), std::string::npos);
    EXPECT_NE(ptext.find("Página: 3"), std::string::npos);
    // Page 1's footer must be absent from the printed range.
    EXPECT_EQ(ptext.find("Página: 1\n"), std::string::npos);

    // A cancelled print dialog prints nothing; an unwritable PDF is an error, not silence.
    std::filesystem::remove(printed);
    // Returning false is a cancelled dialog. No file is written and no message is shown.
    p.dialogoImprimir = [](QPrinter&, int&, int&) { return false; };
    p.imprimir();
    EXPECT_FALSE(std::filesystem::exists(printed));
    EXPECT_TRUE(hooks.shown.empty());
    // A folder that does not exist makes the PDF unwritable. The one error shown must name the
    // path.
    p.nomeParaPdf = [](const QString&) { return QStringLiteral("/nonexistent/folder/x.pdf"); };
    p.exportarPdf();
    ASSERT_EQ(hooks.shown.size(), 1u);
    EXPECT_NE(hooks.shown[0].text.find("/nonexistent/folder/x.pdf"), std::string::npos) << hooks.shown[0].text;
}

// "Planilha" writes the rows behind the lines, not the pages: offered only while the report shown
// has them, the name given completed with .xlsx, a failure shown with the file's name.
TEST(Preview, SpreadsheetOfTheRowsOnlyForAReportThatHasThem) {
    test::RecordingHooks hooks;
    test::ScratchDir dir;
    PreparedReport withoutRows = sample();
    // Without data rows, the spreadsheet command is off while PDF export stays available.
    withoutRows.data = nullptr;
    app::TQRPreview bare(withoutRows);
    EXPECT_FALSE(bare.action("actPlanilha")->isEnabled());
    EXPECT_TRUE(bare.action("actPdf")->isEnabled());

    auto table = std::make_shared<reports::DataTable>();
    table->about = {{"Relatório", "AIHS REJEITADAS"}, {"Competência", "01/2012"}};
    table->setColumns({{"CNES", reports::ColumnType::Text}, {"AIH", reports::ColumnType::Text},
                       {"Valor", reports::ColumnType::Money}});
    table->append({std::string("2077485"), numAih(1), 1234.5});
    // The leading zero in "0077396" tests that Text columns stay text. The value 0.125 shows the
    // Money rounding to two decimals: 0.13 in the workbook and "0,13" in the CSV.
    table->append({std::string("0077396"), numAih(2), 0.125});
    PreparedReport withRows = sample();
    withRows.data = table;
    app::TQRPreview p(withRows);
    ASSERT_TRUE(p.action("actPlanilha")->isEnabled());
    EXPECT_EQ(p.action("actPlanilha")->text().toStdString(), "Planilha");

    QString suggested;
    // Records the suggested name and answers a path without extension, so the export must add
    // ".xlsx".
    p.nomeParaPlanilha = [&](const QString& s) {
        suggested = s;
        return QString::fromStdString((dir / "rejeitadas").string());  // .xlsx is added
    };
    p.action("actPlanilha")->trigger();
    EXPECT_TRUE(suggested.endsWith("AIHS REJEITADAS.xlsx")) << suggested.toStdString();
    const auto xlsx = dir / "rejeitadas.xlsx";
    ASSERT_TRUE(std::filesystem::exists(xlsx));
    // Reads the workbook back with openpyxl and prints the sheet names, cell B2 of the "Relatório"
    // sheet (the value of the second about pair, since the pairs fill rows from row 1 with the
    // value in column B), and every row of "Dados".
    const auto r = test::runProgram("/usr/bin/python3",
                                    {"-c",
                                     "import sys, openpyxl\n"
                                     "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                     "print(wb.sheetnames, wb['Relatório']['B2'].value, [[c.value for c in r] for r in wb['Dados'].iter_rows()])",
                                     xlsx.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "['Relatório', 'Dados'] 01/2012 [['CNES', 'AIH', 'Valor'], ['2077485', '" + numAih(1) +
                         "', 1234.5], ['0077396', '" + numAih(2) + "', 0.13]]\n");

    // A name that already ends in ".csv" is written as CSV. The expected file starts with the
    // UTF-8 byte-order mark, separates fields with ';', ends lines with CRLF and writes money with
    // a decimal comma and two places, so 1234.5 becomes "1234,50".
    p.nomeParaPlanilha = [&](const QString&) { return QString::fromStdString((dir / "rejeitadas.csv").string()); };
    p.exportarPlanilha();
    EXPECT_EQ(util::readFile(dir / "rejeitadas.csv"), "\xEF\xBB\xBF" "CNES;AIH;Valor\r\n2077485;" + numAih(1) +
                                                         ";1234,50\r\n0077396;" + numAih(2) + ";0,13\r\n");
    EXPECT_TRUE(hooks.shown.empty());
    // An unwritable path yields one message that names the file.
    p.nomeParaPlanilha = [](const QString&) { return QStringLiteral("/nonexistent/folder/x.xlsx"); };
    p.exportarPlanilha();
    ASSERT_EQ(hooks.shown.size(), 1u);
    EXPECT_NE(hooks.shown[0].text.find("/nonexistent/folder/x.xlsx"), std::string::npos) << hooks.shown[0].text;

    // A saved report opened in its place keeps no rows: the button goes off.
    reports::saveReport(withRows, dir / "salvo.zrel");
    p.nomeParaAbrir = [&] { return QString::fromStdString((dir / "salvo.zrel").string()); };
    // The preview now shows the loaded report, which carries no rows, so the spreadsheet command
    // switches off.
    p.abrir();
    EXPECT_EQ(p.pageCount(), static_cast<int>(sample().pages.size()));
    EXPECT_FALSE(p.action("actPlanilha")->isEnabled());
}

TEST(Preview, MenuItemOpensTheEmptyPreviewForASavedReport) {
    test::ScratchDir files;
    reports::saveReport(sample(), files / "salvo.zrel");
    test::Installation inst;
    test::MainRun run;
    // Logs on, since the menu item is only reachable after start-up settles.
    run.prompt.answers = {{"Admin", "segredo"}};
    run.start(inst);
    ASSERT_TRUE(run.settle());
    auto& main = *run.window;
    auto& hooks = run.hooks;
    bool opened = false, emptyAtFirst = false;
    int pages = 0;
    // Registered before the menu item fires. It runs when the modal preview opens, loads the saved
    // file inside it and closes it with reject() so that trigger() returns.
    test::onModal<app::TQRPreview>([&](app::TQRPreview* p) {
        opened = true;
        emptyAtFirst = !p->hasReport();
        p->nomeParaAbrir = [&] { return QString::fromStdString((files / "salvo.zrel").string()); };
        p->abrir();
        pages = p->pageCount();
        p->reject();
    });
    ASSERT_NE(main.action("Salvo em Arquivo"), nullptr);
    main.action("Salvo em Arquivo")->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(emptyAtFirst);
    EXPECT_EQ(pages, static_cast<int>(sample().pages.size()));
    EXPECT_TRUE(hooks.shown.empty());
}

using test::shotFolder;

TEST(Screenshots, Preview) {
    // Runs only when the screenshots folder is configured; otherwise the test is skipped, not
    // failed.
    if (shotFolder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    QDir().mkpath(shotFolder());
    app::TQRPreview p(sample());
    p.resize(1000, 760);
    p.show();
    QApplication::processEvents();
    ASSERT_TRUE(p.grab().save(shotFolder() + "/preview_pagina_inteira.png"));
    p.setZoom(app::TQRPreview::Zoom::PageWidth);
    // The second shot shows the next page at page width.
    p.nextPage();
    QApplication::processEvents();
    ASSERT_TRUE(p.grab().save(shotFolder() + "/preview_largura.png"));
    app::TQRPreview empty(std::nullopt);
    empty.resize(1000, 500);
    empty.show();
    QApplication::processEvents();
    ASSERT_TRUE(empty.grab().save(shotFolder() + "/preview_salvo_em_arquivo.png"));
}

} // namespace
