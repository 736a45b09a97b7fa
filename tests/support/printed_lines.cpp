/*
 * Rebuilds a prepared report's printed lines and tags each right-aligned figure with the index of
 * the column head it ends under. linesOf groups text items by page and height and drops the
 * standard header. printedLines takes column edges from the head line and renders every line as
 * joined text.
 */
#include "support/printed_lines.hpp"

#include <algorithm>
#include <cmath>

namespace zav::test {

namespace {

struct Line {
    std::size_t page;
    std::vector<reports::TextItem> items;
};

std::vector<Line> linesOf(const reports::PreparedReport& r) {
    std::vector<Line> out;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        std::vector<reports::TextItem> items;
        for (const auto& item : r.pages[p].items)
            if (const auto* t = std::get_if<reports::TextItem>(&item))
                // The standard page header is the only text in 10-point bold.
                if (!(t->font.bold && t->font.pointSize == 10)) items.push_back(*t);
        // Heights are compared in tenths after rounding. So 12.31 and 12.34 share a line (both
        // round to 123), while 12.36 rounds to 124. stable_sort keeps items at equal positions in
        // page order.
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            const double ya = std::round(a.y * 10), yb = std::round(b.y * 10);
            return ya != yb ? ya < yb : a.x < b.x;
        });
        double y = -1;
        for (const auto& t : items) {
            if (out.empty() || out.back().page != p || std::round(t.y * 10) != y) out.push_back({p, {}});
            y = std::round(t.y * 10);
            out.back().items.push_back(t);
        }
    }
    return out;
}

// Rounding to tenths lets a figure's edge match a head's edge exactly despite floating-point
// noise.
double rightEdge(const reports::TextItem& t) { return std::round((t.x + t.w) * 10); }

} // namespace

std::vector<std::string> printedLines(const reports::PreparedReport& r, const std::string& heads) {
    const auto lines = linesOf(r);
    std::vector<double> columns;
    for (const auto& l : lines)
        if (std::any_of(l.items.begin(), l.items.end(), [&](const auto& t) { return t.text == heads; })) {
            for (const auto& t : l.items)
                if (t.align == reports::Align::Right) columns.push_back(rightEdge(t));
            break;
        }
    std::vector<std::string> out;
    for (const auto& l : lines) {
        std::string s;
        for (const auto& t : l.items) {
            if (!s.empty()) s += " | ";
            if (t.align == reports::Align::Right) {
                const auto c = std::find(columns.begin(), columns.end(), rightEdge(t));
                if (c != columns.end()) s += std::to_string(c - columns.begin()) + ":";
            }
            s += t.text;
        }
        out.push_back(s);
    }
    return out;
}

} // namespace zav::test
