// Prepared reports painted by Qt into real PDF files, read back with pdftotext and pdfinfo.
#include "error.hpp"
#include "render/report_painter.hpp"
#include "reports/framework/band.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using namespace zav::reports;

PreparedReport sample(Orientation o) {
    PreparedReport r;
    r.title = "AIHS REJEITADAS";
    r.setup.orientation = o;
    BandWriter w(r);
    w.pageHeader = [](Band& b, int page) {
        b.setHeight(40);
        b.text(0, 0, 300, 16, "SISTEMA DE CONSOLIDAÇÃO DE DTS - ZAVDTS", Font{"Arial", 10, true});
        b.text(400, 0, 300, 16, "Página: " + std::to_string(page), Font{"Arial", 10, true}, Align::Right);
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
        EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
        EXPECT_EQ(pdfPages(file), static_cast<int>(r.pages.size()));
        const std::string text = pdfToText(file);
        EXPECT_NE(text.find("SISTEMA DE CONSOLIDAÇÃO DE DTS - ZAVDTS"), std::string::npos);
        EXPECT_NE(text.find("Município São João 79"), std::string::npos);
        EXPECT_NE(text.find("Página: " + std::to_string(r.pages.size())), std::string::npos);
        EXPECT_NE(text.find("1.234,56"), std::string::npos);
    }
}

TEST(Pdf, UnwritablePlaceIsAnError) {
    EXPECT_THROW(zav::render::writePdf(sample(Orientation::Portrait), "/nonexistent/dir/x.pdf"), zav::Error);
}

TEST(Pdf, PageImageHasInk) {
    const QImage img = zav::render::renderPage(sample(Orientation::Portrait), 0, 50);
    EXPECT_NEAR(img.width(), 413, 2);
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 500);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
