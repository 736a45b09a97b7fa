#pragma once
#include "reports/framework/page_file.hpp"
#include "reports/framework/prepared_report.hpp"
#include "reports/framework/text_width.hpp"

#include <functional>

namespace zav::reports {

// Room a text takes in a font, in layout units, estimated on the wide side (a line of capitals),
// so that a box this wide holds the printed text.
double larguraTexto(const std::string& text, const Font& font);
// The text as it prints in `width`: whole when it fits, else cut to the characters that fit with
// the marker "…" after them (measured with the font's own widths, text_width.hpp): a long
// description stays inside its column instead of running over the next one or past the margin,
// and the reader sees that it goes on.
std::string cortaTexto(std::string text, double width, const Font& font);
// Whether a text is a figure (digits with the signs of numbers, money and dates): a figure is
// never cut, a column too narrow for it is the layout's fault.
bool ehFigura(std::string_view text);

// A horizontal strip of the page: its items are positioned relative to the band's top-left
// corner. The report's logic may change the height and the visibility before placing it; a
// hidden band takes no room.
class Band {
public:
    explicit Band(double height = 0) : height_(height) {}

    double height() const { return visible_ ? height_ : 0; }
    void setHeight(double h) { height_ = h; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Starts the next page before this band is placed.
    bool newPageBefore = false;
    // Room that must be left under the band on its page (a group header keeps its first line).
    double keepWithNext = 0;

    Band& text(double x, double y, double w, double h, std::string text, Font font = {}, Align align = Align::Left);
    Band& line(double x1, double y1, double x2, double y2, double width = 1);
    Band& rect(double x, double y, double w, double h, std::uint32_t fill, bool outline = false);
    void clear() { items_.clear(); }
    // Back to a fresh band of this height, keeping the room its items took: a band filled for
    // every row allocates once per run instead of once per row.
    void reset(double height) {
        if (recycle_) keepTexts();
        items_.clear();
        height_ = height;
        visible_ = true;
        newPageBefore = false;
        keepWithNext = 0;
    }

    // An empty string to build an item's text in. Once a band has asked for one, reset() keeps
    // the texts of its items for the next requests: a band that prints many long texts for
    // every row (lines of flowed text) makes them in the room of the row before.
    std::string spareText();

    const std::vector<Item>& items() const { return items_; }
    std::vector<Item>& items() { return items_; }

private:
    void keepTexts();

    double height_;
    bool visible_ = true;
    std::vector<Item> items_;
    bool recycle_ = false;
    std::vector<std::string> spare_;
};

// Places bands one under another on the pages of a prepared report. Every page gets the page
// header at its top and the page footer at its bottom (built by callbacks that receive the page
// number); a band that does not fit in what is left of a page starts a new one. The page being
// filled is kept here, already in its stored form, and goes to the report's page file when it
// is closed (at the next page or at finish()). A text wider than its box is cut to it with the
// marker "…" as it is placed (figures excepted), so no text runs silently over its neighbour.
class BandWriter {
public:
    explicit BandWriter(PreparedReport& report) : report_(report) {}

    std::function<void(Band&, int page)> pageHeader;
    std::function<void(Band&, int page)> pageFooter;
    double footerHeight = 0;        // room kept free at the bottom of every page
    bool firstPageHeader = true;    // the header prints on the first page too
    bool lastPageFooter = true;     // the footer prints on the last page too

    // The band's items are written to the open page as they are placed; the band is left as it
    // was, so a band filled for every row can be reset and filled again.
    void place(const Band& band);
    void newPage();
    // Ends the report: the footer of the last page. Makes one page when nothing was placed.
    void finish();

    int pageNumber() const { return static_cast<int>(report_.pages.size()) + (pageOpen_ ? 1 : 0); }
    double remaining() const;

private:
    void startPage();
    void closePage(bool last);
    double headerBottom() const { return headerBottom_; }
    void placeAt(const Band& band, double top);
    void placeItems(const std::vector<Item>& items, double top);
    bool makeRoom(const Band& band);

    PreparedReport& report_;
    PageEncoder page_;  // the open page
    double y_ = 0;
    double headerBottom_ = 0;
    bool pageOpen_ = false;
};

} // namespace zav::reports
