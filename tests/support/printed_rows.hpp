#pragma once
// Reading a prepared report back as a user reads its pages: the printed lines (texts at one
// height, left to right) and the amounts printed in the program's money format.
#include "reports/framework/prepared_report.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace zav::test {

// One printed line: the texts of one page at one height, left to right.
struct PrintedRow {
    std::size_t page;
    std::vector<std::string> texts;
};

inline std::vector<PrintedRow> printedRows(const reports::PreparedReport& r) {
    std::vector<PrintedRow> rows;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        std::vector<const reports::TextItem*> items;
        const reports::Page page = r.pages[p];  // loaded once: the pointers below point into it
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<reports::TextItem>(&item)) items.push_back(t);
        std::stable_sort(items.begin(), items.end(), [](const reports::TextItem* a, const reports::TextItem* b) {
            const double ya = std::round(a->y * 10), yb = std::round(b->y * 10);
            return ya != yb ? ya < yb : a->x < b->x;
        });
        double y = -1;
        for (const auto* t : items) {
            if (rows.empty() || rows.back().page != p || std::round(t->y * 10) != y) rows.push_back({p, {}});
            y = std::round(t->y * 10);
            rows.back().texts.push_back(t->text);
        }
    }
    return rows;
}

// "R$ 1.234,56" or "1.234,56" -> 123456 cents.
inline long long printedCents(const std::string& s) {
    std::string t = s.compare(0, 3, "R$ ") == 0 ? s.substr(3) : s;
    long long v = 0;
    bool negative = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
        else if (c == '-') negative = true;
    }
    return negative ? -v : v;
}

inline bool looksLikeMoney(const std::string& s) {
    return s.compare(0, 3, "R$ ") == 0 && s.find(',') != std::string::npos;
}

} // namespace zav::test
