// Prepared reports painted by Qt into real PDF files, read back with pdftotext and pdfinfo.
#include "error.hpp"
#include "render/report_painter.hpp"
#include "reports/framework/band.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using namespace zav::reports;

// Builds 80 detail rows of 16 units under a 40-unit page header, so BandWriter splits them over
// several pages; landscape gives fewer rows per page. Odd rows get a grey background rectangle.
PreparedReport sample(Orientation o) {
    PreparedReport r;
    r.title = "AIHS REJEITADAS";
    r.setup.orientation = o;
    BandWriter w(r);
    // The header is called with each page's number, so the last page prints "Página: N" with N
    // equal to pages.size().
    w.pageHeader = [](Band& b, int page) {
        b.setHeight(40);
        b.text(0, 0, 420, 16, "SISTEMA DE CONSOLIDAÇÃO DE DTS - ZAVDTS", Font{"Arial", 10, true});
        b.text(420, 0, 280, 16, "Página: " + std::to_string(page), Font{"Arial", 10, true}, Align::Right);
        b.line(0, 38, 700, 38);
    };
    for (int i = 0; i < 80; ++i) {
        Band d(16);
        if (i % 2) d.rect(0, 0, 700, 16, 0xE0E0E0);
        d.text(0, 0, 200, 16, "Município São João " + std::to_string(i)).text(500, 0, 200, 16, "1.234,56", {}, Align::Right);
        w.place(d);
    }
    w.finish();
    return r;
}

std::string pdfToText(const std::string& file) {
    const auto r = zav::test::runProgram("/usr/bin/pdftotext", {"-layout", file, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Reads the number after "Pages:" from pdfinfo; stoi skips the blank before it. It returns -1 when
// the line is absent, so the page-count check fails instead of throwing.
int pdfPages(const std::string& file) {
    const auto r = zav::test::runProgram("/usr/bin/pdfinfo", {file});
    const auto pos = r.out.find("Pages:");
    return pos == std::string::npos ? -1 : std::stoi(r.out.substr(pos + 6));
}

TEST(Pdf, TextsAndPagesSurvive) {
    zav::test::ScratchDir dir;
    for (auto o : {Orientation::Portrait, Orientation::Landscape}) {
        const PreparedReport r = sample(o);
        const std::string file = (dir / (o == Orientation::Portrait ? "p.pdf" : "l.pdf")).string();
        zav::render::writePdf(r, QString::fromStdString(file));
        // No ".tmp" file may remain beside the written PDF.
        EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
        EXPECT_EQ(pdfPages(file), static_cast<int>(r.pages.size()));
        const std::string text = pdfToText(file);
        EXPECT_NE(text.find("SISTEMA DE CONSOLIDAÇÃO DE DTS - ZAVDTS"), std::string::npos);
        // Row 79 is the last detail row, so the whole body reached the file.
        EXPECT_NE(text.find("Município São João 79"), std::string::npos);
        EXPECT_NE(text.find("Página: " + std::to_string(r.pages.size())), std::string::npos);
        EXPECT_NE(text.find("1.234,56"), std::string::npos);
    }
}

struct Palavra {
    double xMin, yMin, xMax, yMax;
    std::string texto;
};

// The words of a PDF page with their boxes in points, as pdftotext -bbox reads them.
std::vector<Palavra> palavras(const std::string& file) {
    // pdftotext -bbox prints one word element per word with its box in points. The regex takes the
    // four coordinates and the word's text.
    const auto r = zav::test::runProgram("/usr/bin/pdftotext", {"-bbox", file, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Palavra> out;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

// Each text sits in its box as the layout placed it: left, centred or right, vertically centred,
// in any font size and weight; a text with a character the report's font lacks is still printed
// whole (another font supplies that character).
TEST(Pdf, TextsSitInTheirBoxes) {
    struct Caso {
        std::string texto;
        Align align;
        Font font;
    };
    // The cases differ in alignment, size and weight. The one with ★ checks that a character
    // missing from Arial still reads back inside the whole word.
    const std::vector<Caso> casos = {
        {"ESQUERDA", Align::Left, Font{"Arial", 8}},         {"CENTRO", Align::Center, Font{"Arial", 8}},
        {"DIREITA", Align::Right, Font{"Arial", 8}},         {"NEGRITO", Align::Right, Font{"Arial", 10, true}},
        {"AVATAR", Align::Right, Font{"Arial", 12}},         {"MIÚDO", Align::Center, Font{"Arial", 6}},
        {"ESTRELA★FORA", Align::Right, Font{"Arial", 9}},
    };
    PreparedReport r;
    r.setup.orientation = Orientation::Portrait;
    // Case i sits at y = 30·i with height 20, so neighbouring boxes are 10 units apart and never
    // overlap.
    const double x = 100, w = 400, h = 20;
    Page page;
    for (std::size_t i = 0; i < casos.size(); ++i)
        page.items.push_back(TextItem{x, 30.0 * static_cast<double>(i), w, h, casos[i].texto, casos[i].font, casos[i].align});
    r.pages.push_back(page);
    zav::test::ScratchDir dir;
    const std::string file = (dir / "caixas.pdf").string();
    zav::render::writePdf(r, QString::fromStdString(file));

    const std::vector<Palavra> lidas = palavras(file);
    // Layout units are 1/96 inch and PDF points 1/72 inch, so each unit is 0.75 pt.
    const double pt = 72.0 / 96.0;  // points per layout unit
    // Items are placed relative to the page margin, so the margin is added before converting to
    // points.
    const double margem = r.setup.marginMm * kUnitsPerMm;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].texto);
        const auto it = std::find_if(lidas.begin(), lidas.end(), [&](const Palavra& p) { return p.texto == casos[i].texto; });
        ASSERT_NE(it, lidas.end());
        // If the margin were 0, the box would span 75 to 375 pt: left-aligned words start at 75,
        // right-aligned words end at 375 and centred words centre at 225.
        const double esquerda = (margem + x) * pt, direita = (margem + x + w) * pt;
        switch (casos[i].align) {
        case Align::Left: EXPECT_NEAR(it->xMin, esquerda, 1.0); break;
        case Align::Right: EXPECT_NEAR(it->xMax, direita, 1.0); break;
        case Align::Center: EXPECT_NEAR((it->xMin + it->xMax) / 2, (esquerda + direita) / 2, 1.0); break;
        }
        // For case 2 the expected vertical centre is (margem + 60 + 10) · 0.75 pt. Its tolerance
        // is 1.5 pt, against 1.0 pt across.
        const double meio = (margem + 30.0 * static_cast<double>(i) + h / 2) * pt;
        EXPECT_NEAR((it->yMin + it->yMax) / 2, meio, 1.5);
    }
}

TEST(Pdf, UnwritablePlaceIsAnError) {
    // A path in a directory that does not exist must raise zav::Error.
    EXPECT_THROW(zav::render::writePdf(sample(Orientation::Portrait), "/nonexistent/dir/x.pdf"), zav::Error);
}

TEST(Pdf, PageImageHasInk) {
    // The test expects an image width of 413 ± 2 pixels for the given third argument.
    const QImage img = zav::render::renderPage(sample(Orientation::Portrait), 0, 50);
    EXPECT_NEAR(img.width(), 413, 2);
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
    // More than 500 pixels with grey below 128 means text and lines were actually painted.
    EXPECT_GT(dark, 500);
}

} // namespace

int main(int argc, char** argv) {
    // Qt needs a QGuiApplication before fonts, QPdfWriter or images are used, so it is created
    // before any test runs.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
