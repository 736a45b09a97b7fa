#include "reports/framework/prepared_report.hpp"

#include <algorithm>
#include <cmath>

namespace zav::reports {

std::vector<std::string> PreparedReport::texts(std::size_t page) const {
    std::vector<const TextItem*> items;
    for (const auto& item : pages.at(page).items)
        if (const auto* t = std::get_if<TextItem>(&item)) items.push_back(t);
    std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
        const double ya = std::round(a->y * 10), yb = std::round(b->y * 10);
        return ya != yb ? ya < yb : a->x < b->x;
    });
    std::vector<std::string> out;
    for (const auto* t : items) out.push_back(t->text);
    return out;
}

std::vector<std::string> PreparedReport::allTexts() const {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        auto t = texts(p);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

} // namespace zav::reports
