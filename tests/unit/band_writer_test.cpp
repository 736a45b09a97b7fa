/*
 * Exercises the report layout engine end to end, from measuring and fitting texts through text
 * rendering to saving and loading. Each test fills a PreparedReport by handing Bands, in order, to
 * a BandWriter and closing with finish(). The writer breaks pages, repeats the header and footer
 * callbacks and fits texts to their boxes. The finished report is then inspected page by page
 * through texts() and items, rendered with renderText, or passed through
 * serializeReport/parseReport and saveReport/loadReport.
 */
#include "error.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/saved_report.hpp"
#include "reports/framework/text_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace zav::reports;

// A report of `rows` detail lines of height 16 under a 60-unit header and a 20-unit footer,
// with a new page whenever the manager (one per `perManager` rows) changes.
PreparedReport build(int rows, int perManager, Orientation o = Orientation::Portrait) {
    // The report is filled in place by the writer, so setup and title must be set before the
    // writer starts placing bands.
    PreparedReport r;
    r.title = "TESTE";
    r.setup.orientation = o;
    BandWriter w(r);
    // The header callback is run for each page it prints on, with that page's number, and it sets
    // its own height, 60 here.
    w.pageHeader = [](Band& b, int page) {
        b.setHeight(60);
        b.text(0, 0, 200, 14, "CABEÇALHO").text(500, 20, 100, 14, "Página: " + std::to_string(page), {}, Align::Right);
    };
    // footerHeight is reserved at the bottom of every page before any band is placed; the footer
    // callback only draws inside that room.
    w.footerHeight = 20;
    w.pageFooter = [](Band& b, int) { b.text(0, 2, 400, 14, "FILTRO : ativo"); };
    std::string manager;
    for (int i = 0; i < rows; ++i) {
        // Integer division groups the rows: with perManager 3, rows 0 to 2 get G0, rows 3 to 5 get
        // G1 and rows 6 to 8 get G2.
        const std::string g = "G" + std::to_string(i / perManager);
        if (g != manager) {
            manager = g;
            Band head(30);
            // Each manager heading asks for a new page; BandWriter,
            // NewPagePerManagerWithoutEmptyPages shows that the first one, on a still-empty first
            // page, does not add a blank page.
            head.newPageBefore = true;
            head.text(0, 0, 300, 14, "Gestor : " + g);
            w.place(head);
        }
        Band detail(16);
        detail.text(0, 0, 100, 14, "linha " + std::to_string(i));
        w.place(detail);
    }
    w.finish();
    return r;
}

int count(const std::vector<std::string>& v, const std::string& prefix) {
    // rfind(prefix, 0) only matches at position 0, so this counts the strings that start with the
    // prefix.
    return static_cast<int>(std::count_if(v.begin(), v.end(), [&](auto& s) { return s.rfind(prefix, 0) == 0; }));
}

TEST(BandWriter, BreaksPagesAndRepeatsHeaderAndFooter) {
    const PreparedReport r = build(200, 1000);
    // Printable height of A4 portrait with 10 mm margins, less header and footer, in 16-unit lines.
    const double room = r.setup.height() - 60 - 20;
    // The first page also carries the single 30-unit manager heading, since perManager 1000 keeps
    // all 200 rows under G0.
    const int firstPage = static_cast<int>((room - 30) / 16);
    const int perPage = static_cast<int>(room / 16);
    // If room were 1000, the first page would hold (970 / 16) = 60 lines and each later page 62,
    // giving 1 + (140 + 61) / 62 = 4 pages, with ceiling division for the rest.
    const int expectedPages = 1 + (200 - firstPage + perPage - 1) / perPage;
    ASSERT_EQ(static_cast<int>(r.pages.size()), expectedPages);
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        const auto t = r.texts(p);
        // The header's texts come first on each page and the footer's text last, so texts() lists
        // items in placement order, with the footer drawn after the page's bands.
        EXPECT_EQ(t.front(), "CABEÇALHO") << p;
        EXPECT_EQ(count(t, "Página: " + std::to_string(p + 1)), 1) << p;
        EXPECT_EQ(t.back(), "FILTRO : ativo") << p;
    }
    // Every line printed once, in order, across the pages.
    const auto all = r.allTexts();
    EXPECT_EQ(count(all, "linha "), 200);
    // On page 2 the texts are the header, its page number and then the first line carried over;
    // that line is number firstPage, because lines are numbered from 0.
    EXPECT_EQ(r.texts(1)[2], "linha " + std::to_string(firstPage));
    // Nothing is placed into the footer's room.
    for (const auto& page : r.pages)
        for (const auto& item : page.items)
            if (auto* t = std::get_if<TextItem>(&item); t && t->text.rfind("linha", 0) == 0) {
                // The bottom of every detail line must stay above the footer's room; the 0.001
                // absorbs floating-point rounding in the running y.
                EXPECT_LE(t->y + 16, r.setup.height() - 20 + 0.001);
            }
}

TEST(BandWriter, NewPagePerManagerWithoutEmptyPages) {
    // Nine rows in groups of three give three manager changes, each starting a page: three pages
    // of one heading and three lines.
    const PreparedReport r = build(9, 3);
    ASSERT_EQ(r.pages.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        const auto t = r.texts(p);
        EXPECT_EQ(count(t, "Gestor : G" + std::to_string(p)), 1);
        EXPECT_EQ(count(t, "linha "), 3);
    }
}

TEST(BandWriter, LandscapeHoldsFewerLinesPerPage) {
    const auto portrait = build(300, 1000, Orientation::Portrait);
    const auto landscape = build(300, 1000, Orientation::Landscape);
    // A landscape page is wider but shorter, so the same 300 lines need more pages.
    EXPECT_GT(landscape.pages.size(), portrait.pages.size());
    EXPECT_GT(landscape.setup.width(), portrait.setup.width());
}

TEST(BandWriter, HiddenBandsTakeNoRoomAndHeightsMayChange) {
    PreparedReport r;
    BandWriter w(r);
    // An invisible band is not drawn and does not move the cursor, even at 500 units tall.
    Band hidden(500);
    hidden.setVisible(false);
    hidden.text(0, 0, 100, 10, "oculto");
    w.place(hidden);
    Band summary(44);
    const int n = 4;
    // The height may be changed after construction: with n = 4 the summary becomes 44 + 48 = 92
    // units, so the next band starts at y = 92.
    summary.setHeight(44 + 16 * (n - 1));
    summary.text(0, 0, 100, 14, "resumo");
    w.place(summary);
    Band after(10);
    after.text(0, 0, 100, 10, "depois");
    w.place(after);
    w.finish();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(r.texts(0), (std::vector<std::string>{"resumo", "depois"}));
    const Page first = r.pages[0];
    const auto& last = std::get<TextItem>(first.items.back());
    EXPECT_DOUBLE_EQ(last.y, 44 + 16 * 3);
}

TEST(BandWriter, GroupHeaderKeepsItsFirstLine) {
    PreparedReport r;
    BandWriter w(r);
    const double room = r.setup.height();
    // setup.height() is the printable room when no header or footer is set, so the filler leaves
    // exactly 20 units.
    Band filler(room - 20);  // leaves 20 units: room for the header, not for header and line
    filler.text(0, 0, 100, 10, "antes");
    w.place(filler);
    Band head(18);
    // keepWithNext makes the writer require the header's 18 units plus 14 for the next band; 32
    // exceeds the 20 left, so the header goes to page 2 with its line.
    head.keepWithNext = 14;
    head.text(0, 0, 100, 10, "Gestor");
    w.place(head);
    Band line(14);
    line.text(0, 0, 100, 10, "linha");
    w.place(line);
    w.finish();
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.texts(0), (std::vector<std::string>{"antes"}));
    EXPECT_EQ(r.texts(1), (std::vector<std::string>{"Gestor", "linha"}));
}

TEST(BandWriter, EmptyReportHasOnePageAndFooterOptions) {
    PreparedReport r;
    BandWriter w(r);
    w.footerHeight = 20;
    w.lastPageFooter = false;
    w.pageFooter = [](Band& b, int) { b.text(0, 0, 10, 10, "rodapé"); };
    // With the first-page header and the last-page footer both off, the one page of an empty
    // report is both first and last, so it has neither.
    w.firstPageHeader = false;
    w.pageHeader = [](Band& b, int) {
        b.setHeight(20);
        b.text(0, 0, 10, 10, "topo");
    };
    w.finish();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.texts(0).empty());
}

// Texts fitted to their boxes as they are placed: a text that fits stays as it is; a longer one
// keeps the characters that fit with "…" after them (never half of an accented letter, no blank
// before the marker) and, measured, stays inside its box; a box running past the printable
// area's right edge ends there; figures are never cut.
TEST(BandWriter, TextsWiderThanTheirBoxesAreCutWithTheMarker) {
    const Font normal{"Arial", 8}, negrito{"Arial", 10, true};
    struct Caso {
        std::string texto;
        double x, w;
        Font fonte;
        std::string esperado;  // empty: cut, checked by the rules below
    };
    const std::string longo = "MÉDIA E ALTA COMPLEXIDADE (MAC)";
    const std::vector<Caso> casos = {
        {"CNES 2000000", 0, 200, normal, "CNES 2000000"},
        {longo, 0, larguraImpressa(longo, normal), normal, longo},       // exactly as wide as its box
        {longo, 0, larguraImpressa(longo, normal) - 1, normal, ""},      // a hair narrower
        {longo, 0, 60, normal, ""},
        {"SÃO JOSÉ DO RIO PRETO", 0, 70, negrito, ""},
        {"ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", 0, 40, normal, ""},
        {longo, 650, 200, normal, ""},                                    // past the right edge
        {"R$ 1.234.567,89", 0, 20, normal, "R$ 1.234.567,89"},            // a figure
        {"02/05/2012 09:00", 0, 20, normal, "02/05/2012 09:00"},
        {"ABC", 0, 0.5, normal, "…"},
    };
    PreparedReport r;
    BandWriter w(r);
    Band b(14);
    // All the boxes share one band, so the items appear on the page in the order of the cases,
    // which the loop below relies on.
    for (const auto& c : casos) b.text(c.x, 0, c.w, 14, c.texto, c.fonte);
    w.place(b);
    w.finish();
    const Page page = r.pages[0];
    ASSERT_EQ(page.items.size(), casos.size());
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const auto& c = casos[i];
        const auto& t = std::get<TextItem>(page.items[i]);
        SCOPED_TRACE(c.texto + " em " + std::to_string(c.w));
        if (!c.esperado.empty()) {
            EXPECT_EQ(t.text, c.esperado);
            continue;
        }
        // The marker "…" is three bytes in UTF-8, so a cut text has at least those three bytes at
        // its end.
        ASSERT_GE(t.text.size(), 3u);
        ASSERT_EQ(t.text.substr(t.text.size() - 3), "…");
        const std::string parte = t.text.substr(0, t.text.size() - 3);
        EXPECT_EQ(c.texto.compare(0, parte.size(), parte), 0);
        // The blank before the marker is dropped, so the kept part never ends in a space.
        EXPECT_TRUE(parte.empty() || parte.back() != ' ');
        // A box that started at x = 650 with a width of 200 must have been narrowed to end at the
        // printable width.
        EXPECT_LE(t.x + t.w, r.setup.width() + 1e-9);
        EXPECT_LE(larguraImpressa(t.text, c.fonte), t.w + kFolgaLargura);
        // One character more would not fit.
        std::size_t proximo = parte.size() + 1;
        while (proximo < c.texto.size() && (static_cast<unsigned char>(c.texto[proximo]) & 0xC0) == 0x80) ++proximo;
        const std::string maior = c.texto.substr(0, proximo) + "…";
        // When the next character is a blank, the kept part was trimmed rather than cut short, so
        // "one more character" would not be a fair comparison and is skipped.
        if (c.texto[parte.size()] != ' ') {
            EXPECT_GT(larguraImpressa(maior, c.fonte), t.w + kFolgaLargura);
        }
    }
}

// The widths the texts are fitted by are those of the printed font: a line of capitals W is wider
// than one of I, bold wider than regular, and twice the size twice as wide.
TEST(BandWriter, PrintedWidthsFollowTheFont) {
    const Font normal{"Arial", 8}, negrito{"Arial", 8, true}, dobro{"Arial", 16};
    // The expected width is ten times a fixed per-character ratio, times the point size, times
    // 96/72.
    EXPECT_NEAR(larguraImpressa("WWWWWWWWWW", normal), 10 * 1933.0 / 2048 * 8 * 96 / 72, 1e-6);
    EXPECT_NEAR(larguraImpressa("IIIIIIIIII", normal), 10 * 569.0 / 2048 * 8 * 96 / 72, 1e-6);
    EXPECT_GT(larguraImpressa("Município", negrito), larguraImpressa("Município", normal));
    EXPECT_NEAR(larguraImpressa("Página: 12", dobro), 2 * larguraImpressa("Página: 12", normal), 1e-6);
    EXPECT_NEAR(larguraImpressa("Á", normal), larguraImpressa("A", normal), 1e-6);  // one character, two bytes
    // The limit counts characters, including the marker: "SÃO JOSÉ…" is 8 characters plus the
    // marker, 9 in all.
    EXPECT_EQ(primeirosComMarca("SÃO JOSÉ DO RIO PRETO", 9), "SÃO JOSÉ…");
    // "SÃO JOSÉ" is 10 bytes but 8 characters, so it fits in 9 and is kept whole.
    EXPECT_EQ(primeirosComMarca("SÃO JOSÉ", 9), "SÃO JOSÉ");
    // Only trailing blanks are over the limit of 16, so they are dropped with no marker.
    EXPECT_EQ(primeirosComMarca("HOSPITAL DE BASE   ", 16), "HOSPITAL DE BASE");
}

TEST(TextRenderer, LinesAndPages) {
    PreparedReport r;
    BandWriter w(r);
    Band b(16);
    b.text(0, 0, 100, 14, "AIH").text(r.setup.width() - 100, 0, 100, 14, "1.234,56", {}, Align::Right);
    w.place(b);
    w.newPage();
    Band c(16);
    c.text(0, 0, 100, 14, "Segunda");
    w.place(c);
    w.finish();
    const std::string text = renderText(r, 40);
    // At 40 columns the right-aligned figure ends at the last column: "AIH", 29 blanks and 8
    // characters make 40. The page break is written as a form feed.
    EXPECT_EQ(text, "AIH                             1.234,56\n\fSegunda\n");
}

TEST(SavedReport, RoundTripIsExact) {
    PreparedReport r = build(120, 50, Orientation::Landscape);
    // Tab, backslash, newline and accented bytes in the title must survive serialization
    // unchanged.
    r.title = "AIHS REJEITADAS\tcom tab e \\ barra\nnova linha ção";
    Page first = r.pages[0], second = r.pages[1];
    std::get<TextItem>(first.items[0]).font = Font{"Arial", 10, true, true};
    second.items.emplace_back(RectItem{1.5, 2.25, 300, 16, 0xDDEEFF, true});
    second.items.emplace_back(LineItem{0, 60, 700.125, 60, 0.5});
    // The pages are copied out, edited and written back with set(), which is how this test puts
    // bold italic, a rectangle and a line into the report.
    r.pages.set(0, first);
    r.pages.set(1, second);
    const PreparedReport back = parseReport(serializeReport(r));
    EXPECT_EQ(back, r);
}

TEST(SavedReport, DamagedOrForeignFilesAreRefusedClearly) {
    const std::string good = serializeReport(build(3, 10));
    const auto replaceFirst = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each case breaks one rule of the format: no header, a foreign header, an unknown version, a
    // cut-off end, an unknown orientation letter, a non-numeric coordinate, an out-of-range one,
    // an unknown item tag, and an item before any PAGE line.
    const std::string cases[] = {
        "",
        "%PDF-1.4 not ours",
        "ZAVDTS-RELATORIO 99\n",
        good.substr(0, good.size() / 2),             // truncated
        replaceFirst("SETUP\tP", "SETUP\tX"),
        replaceFirst("\nT\t0\t", "\nT\tabc\t"),
        replaceFirst("\nT\t0\t", "\nT\t1e300\t"),
        replaceFirst("\nT\t0\t", "\nQ\t0\t"),
        replaceFirst("PAGE\n", ""),                   // items before any page
    };
    for (const auto& c : cases) {
        try {
            parseReport(c);
            ADD_FAILURE() << "accepted: " << c.substr(0, 40);
        } catch (const zav::Error& e) {
            // Every refusal must raise zav::Error with the same recognizable phrase, whatever the
            // defect.
            EXPECT_NE(std::string(e.what()).find("relatório salvo válido"), std::string::npos) << e.what();
        }
    }
}

// The file is the text compressed as gzip (read back here by the system's gzip), files of the
// earlier plain-text form still load, and a damaged compressed file is refused clearly.
TEST(SavedReport, FileIsCompressedAndEarlierPlainFilesStillLoad) {
    const PreparedReport r = build(200, 50);
    // The directory is named after the process id, so concurrent test runs do not share files.
    const fs::path dir = fs::path(::testing::TempDir()) / ("salvo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = dir / "r.zrel";
    saveReport(r, saved);
    const std::string text = serializeReport(r);
    const std::string cmd = "gzip -dc '" + saved.string() + "' > '" + (dir / "r.txt").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream expanded(dir / "r.txt", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(expanded), {}) == text);
    // The compressed file must be under a quarter of the text's size.
    EXPECT_LT(fs::file_size(saved) * 4, text.size()) << fs::file_size(saved) << " of " << text.size();
    EXPECT_EQ(loadReport(saved), r);

    // The uncompressed text written as is must still load as the same report.
    std::ofstream(dir / "antigo.zrel", std::ios::binary) << text;
    EXPECT_EQ(loadReport(dir / "antigo.zrel"), r);

    std::ifstream in(saved, std::ios::binary);
    const std::string packed{std::istreambuf_iterator<char>(in), {}};
    std::string flipped = packed;
    // The middle byte has some of its bits flipped, so the file keeps its length but its content
    // is damaged.
    flipped[packed.size() / 2] = static_cast<char>(flipped[packed.size() / 2] ^ 0x5A);
    for (const std::string& damaged : {packed.substr(0, packed.size() / 2), packed.substr(0, 12), flipped}) {
        std::ofstream(dir / "ruim.zrel", std::ios::binary | std::ios::trunc) << damaged;
        try {
            loadReport(dir / "ruim.zrel");
            ADD_FAILURE() << "accepted a damaged file of " << damaged.size() << " bytes";
        } catch (const zav::Error& e) {
            EXPECT_NE(std::string(e.what()).find("relatório salvo válido"), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir);
}

} // namespace
