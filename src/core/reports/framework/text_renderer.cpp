/*
 * Turns a prepared report into plain text a page at a time: text items are grouped into rows by
 * their vertical centre, sorted left to right within each row, and placed at character columns
 * derived from their box and alignment. Line and rectangle items are ignored, and the vertical
 * gaps between rows are not reproduced. Every page after the first starts with a form feed, and
 * the string overload collects what the stream overload writes.
 */
#include "reports/framework/text_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace zav::reports {

namespace {
// Number of characters of a UTF-8 text.
std::size_t chars(const std::string& s) {
    // Counts the bytes that are not UTF-8 continuation bytes: "ção" is 5 bytes but 3 characters.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Writes text into the line at a character column, padding with blanks; an overlapping earlier
// text is kept and the new one moves right after it.
void put(std::string& line, std::size_t& used, std::size_t column, const std::string& text) {
    // On a non-empty line the column is pushed to one past the end of what is already there: with
    // used = 10, a text asked for column 5 starts at 11. On an empty line any column stands.
    if (column < used + (used ? 1 : 0)) column = used + (used ? 1 : 0);
    line.append(column - used, ' ');
    line += text;
    used = column + chars(text);
}
} // namespace

void renderText(const PreparedReport& report, std::ostream& stream, int columns) {
    const double width = report.setup.width();
    // With no width given, a portrait page gets 120 columns and a landscape one 170; unitsPerChar
    // maps layout x to columns.
    const int cols = columns > 0 ? columns : (report.setup.orientation == Orientation::Portrait ? 120 : 170);
    const double unitsPerChar = width / cols;
    std::string out;
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        out.clear();
        if (p > 0) out += '\f';
        std::map<long, std::vector<const TextItem*>> lines;
        const Page page = report.pages[p];
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<TextItem>(&item); t && !t->text.empty())
                lines[std::lround((t->y + t->h / 2) / 4)].push_back(t);
        for (auto& [key, items] : lines) {
            std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->x < b->x; });
            std::string line;
            std::size_t used = 0;
            for (const auto* t : items) {
                const auto len = static_cast<double>(chars(t->text));
                double col = t->x / unitsPerChar;
                // With unitsPerChar = 5 and "abc" right-aligned in x = 100, w = 50, col = 150 / 5
                // − 3 = 27. Centred text subtracts half the length from the box's middle column
                // instead.
                if (t->align == Align::Right) col = (t->x + t->w) / unitsPerChar - len;
                else if (t->align == Align::Center) col = (t->x + t->w / 2) / unitsPerChar - len / 2;
                // A negative column, from a text wider than the space before its box, is clamped
                // to 0.
                put(line, used, static_cast<std::size_t>(std::max(0.0, std::round(col))), t->text);
            }
            out += line;
            out += '\n';
        }
        stream << out;
    }
}

std::string renderText(const PreparedReport& report, int columns) {
    std::ostringstream out;
    renderText(report, out, columns);
    return std::move(out).str();
}

} // namespace zav::reports
