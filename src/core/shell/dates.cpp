#include "shell/dates.hpp"

#include "error.hpp"

#include <chrono>
#include <string>

namespace zav::shell {
namespace {

std::chrono::sys_days parseDate(std::string_view s) {
    auto num = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            const char c = s[i];
            if (c < '0' || c > '9') throw Error("'" + std::string(s) + "' não é uma data válida.");
            v = v * 10 + (c - '0');
        }
        return v;
    };
    if (s.size() < 8) throw Error("'" + std::string(s) + "' não é uma data válida.");
    const std::chrono::year_month_day ymd{std::chrono::year{num(0, 4)},
                                          std::chrono::month{static_cast<unsigned>(num(4, 2))},
                                          std::chrono::day{static_cast<unsigned>(num(6, 2))}};
    if (!ymd.ok()) throw Error("'" + std::string(s) + "' não é uma data válida.");
    return std::chrono::sys_days{ymd};
}

} // namespace

int DiasEntre(std::string_view first, std::string_view last) {
    return static_cast<int>((parseDate(last) - parseDate(first)).count()) + 1;
}

int DiasUteis(std::string_view first, std::string_view last) {
    const auto a = parseDate(first);
    const auto b = parseDate(last);
    int n = 0;
    for (auto d = a; d <= b; d += std::chrono::days{1}) {
        const std::chrono::weekday wd{d};
        if (wd != std::chrono::Saturday && wd != std::chrono::Sunday) ++n;
    }
    return n;
}

std::string DataAAAAMMDD(std::string_view d) {
    auto part = [&](std::size_t pos, std::size_t len) { return pos < d.size() ? std::string(d.substr(pos, len)) : std::string(); };
    return part(4, 4) + part(2, 2) + part(0, 2);
}

} // namespace zav::shell
