/*
 * Estimates text widths and lays bands out on the pages of a prepared report. A Band only collects
 * text, line and rectangle items relative to its own top-left corner. BandWriter::place finds room
 * for it, writes its items at the running y_ on the open page and moves y_ down. Each page opens
 * with the header callback's band and closes with the footer's, then goes to report_.pages.
 * finish() must come last, or the final page is never stored.
 */
#include "reports/framework/band.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace zav::reports {

namespace {
// Width of one character: 0.72 em of the point size (0.78 em bold), a point being 96/72 units:
// more than an average capital takes.
double larguraCaractere(const Font& f) { return f.pointSize * 96.0 / 72.0 * (f.bold ? 0.78 : 0.72); }
bool continuacao(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; } // UTF-8
} // namespace

double larguraTexto(const std::string& text, const Font& font) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only characters are counted:
    // "Ação" has 6 bytes and counts 4. At 10 pt regular each takes 10*96/72*0.72 = 9.6 units, so
    // 38.4 in all.
    const auto n = std::count_if(text.begin(), text.end(), [](char c) { return !continuacao(c); });
    return static_cast<double>(n) * larguraCaractere(font);
}

std::string cortaTexto(std::string text, double width, const Font& font) {
    if (cabe(text, width, font)) return text;
    return cortaComMarca(text, width, font);
}

bool ehFigura(std::string_view text) {
    // A figure needs at least one digit and no character outside the list: "R$ 1.234,56" and
    // "(10%)" qualify, but "-", the empty text and anything with another letter do not.
    bool digito = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digito = true;
        else if (std::string_view(" .,-+%/:()R$").find(c) == std::string_view::npos) return false;
    }
    return digito;
}

Band& Band::text(double x, double y, double w, double h, std::string text, Font font, Align align) {
    items_.emplace_back(std::in_place_type<TextItem>, x, y, w, h, std::move(text), font, align);
    return *this;
}

std::string Band::spareText() {
    // recycle_ is set even when no spare is left, so the next reset() starts keeping texts. The
    // string handed out is cleared but keeps its capacity.
    recycle_ = true;
    if (spare_.empty()) return {};
    std::string t = std::move(spare_.back());
    spare_.pop_back();
    t.clear();
    return t;
}

void Band::keepTexts() {
    constexpr std::size_t kMaxSpare = 256;  // a band's texts of one row, well beyond a page of lines
    for (auto& item : items_) {
        if (spare_.size() >= kMaxSpare) break;
        // Only texts whose capacity exceeds the size of a std::string object are kept. reset()
        // then drops the moved-from items with items_.clear().
        if (auto* t = std::get_if<TextItem>(&item); t && t->text.capacity() > sizeof(std::string))
            spare_.push_back(std::move(t->text));
    }
}

Band& Band::line(double x1, double y1, double x2, double y2, double width) {
    items_.emplace_back(std::in_place_type<LineItem>, x1, y1, x2, y2, width);
    return *this;
}

Band& Band::rect(double x, double y, double w, double h, std::uint32_t fill, bool outline) {
    items_.emplace_back(std::in_place_type<RectItem>, x, y, w, h, fill, outline);
    return *this;
}

double BandWriter::remaining() const {
    // For a page 1000 high with a 50 footer and y_ at 300, 650 is left. With no page open, the
    // whole page less the footer is reported.
    return pageOpen_ ? report_.setup.height() - footerHeight - y_ : report_.setup.height() - footerHeight;
}

void BandWriter::placeItems(const std::vector<Item>& items, double top) {
    for (const Item& item : items) {
        const auto* t = std::get_if<TextItem>(&item);
        // A text's box ends at the printable area's right edge at the latest.
        const double largura = t ? std::min(t->w, std::max(0.0, report_.setup.width() - t->x)) : 0;
        if (t && !cabe(t->text, largura, t->font) && !ehFigura(t->text)) {
            TextItem cortado = *t;
            cortado.w = largura;
            cortado.text = cortaComMarca(t->text, largura, t->font);
            page_.add(Item(std::move(cortado)), top);
        } else {
            page_.add(item, top);
        }
    }
}

void BandWriter::placeAt(const Band& band, double top) { placeItems(band.items(), top); }

void BandWriter::startPage() {
    page_.clear();
    // Set before the header is built so that pageNumber() counts this page: with two pages stored,
    // the header receives 3.
    pageOpen_ = true;
    y_ = 0;
    headerBottom_ = 0;
    if (pageHeader && (firstPageHeader || pageNumber() > 1)) {
        Band header;
        pageHeader(header, pageNumber());
        if (header.visible()) {
            placeAt(header, 0);
            y_ = header.height();
            headerBottom_ = y_;
        }
    }
}

void BandWriter::closePage(bool last) {
    if (!pageOpen_) return;
    if (pageFooter && (lastPageFooter || !last)) {
        Band footer(footerHeight);
        pageFooter(footer, pageNumber());
        // A footer band taller than footerHeight moves up, so its bottom still meets the page
        // bottom. pageNumber() still counts this page because push_back comes after.
        if (footer.visible()) placeAt(footer, report_.setup.height() - std::max(footerHeight, footer.height()));
    }
    report_.pages.push_back(page_);
    page_.clear();
    pageOpen_ = false;
}

void BandWriter::newPage() {
    closePage(false);
    startPage();
}

// Opens or changes the page the band goes on; false when the band takes no room.
bool BandWriter::makeRoom(const Band& band) {
    if (!band.visible()) return false;
    if (!pageOpen_) startPage();
    else if (band.newPageBefore && y_ > headerBottom()) newPage();  // a page with only its header is fresh
    // The y_ > headerBottom() test keeps a band taller than a page from opening pages without end:
    // on a fresh page it is placed anyway.
    if (band.height() + band.keepWithNext > remaining() && y_ > headerBottom()) newPage();
    return true;
}

void BandWriter::place(const Band& band) {
    if (!makeRoom(band)) return;
    placeAt(band, y_);
    y_ += band.height();
}

void BandWriter::finish() {
    // A report with no bands still gets one page with its header and footer.
    if (!pageOpen_) startPage();
    closePage(true);
}

} // namespace zav::reports
