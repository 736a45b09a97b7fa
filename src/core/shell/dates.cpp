/*
 * Converts AAAAMMDD texts to calendar days with std::chrono and counts the days between them. It
 * also reads the local clock and reorders DDMMAAAA texts. leData checks the digits and the
 * calendar. parseDate turns leData's empty answer into zav::Error, which DiasEntre and DiasUteis
 * let through on a bad date, while dataValida only asks leData.
 */
#include "shell/dates.hpp"

#include "error.hpp"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace zav::shell {
namespace {

// The calendar date of an AAAAMMDD text (characters after the eighth are not read); none when
// it is shorter, holds anything but digits there or names no day of the calendar.
std::optional<std::chrono::sys_days> leData(std::string_view s) {
    if (s.size() < 8) return std::nullopt;
    int parts[3] = {0, 0, 0};
    // Each entry is the exclusive end of the year, month and day digits. i carries on from one
    // part to the next, so "20090510" gives 2009, 05 and 10.
    const std::size_t ends[3] = {4, 6, 8};
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k)
        for (; i < ends[k]; ++i) {
            const char c = s[i];
            if (c < '0' || c > '9') return std::nullopt;
            parts[k] = parts[k] * 10 + (c - '0');
        }
    const std::chrono::year_month_day ymd{std::chrono::year{parts[0]}, std::chrono::month{static_cast<unsigned>(parts[1])},
                                          std::chrono::day{static_cast<unsigned>(parts[2])}};
    // ok() rejects a month of 00 or 13 and days the month lacks, such as "20090231".
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days{ymd};
}

std::chrono::sys_days parseDate(std::string_view s) {
    const auto d = leData(s);
    if (!d) throw Error("'" + std::string(s) + "' não é uma data válida.");
    return *d;
}

} // namespace

int DiasEntre(std::string_view first, std::string_view last) {
    // Subtracting sys_days gives whole days, and +1 counts both ends: 20090501 to 20090510 is 9 +
    // 1 = 10. A last date before the first gives zero or less.
    return static_cast<int>((parseDate(last) - parseDate(first)).count()) + 1;
}

db::Timestamp agora() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return db::Timestamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

bool dataValida(std::string_view aaaammdd) { return leData(aaaammdd).has_value(); }

int DiasUteis(std::string_view first, std::string_view last) {
    const auto a = parseDate(first);
    const auto b = parseDate(last);
    int n = 0;
    // When last precedes first the loop never runs and the count stays 0.
    for (auto d = a; d <= b; d += std::chrono::days{1}) {
        const std::chrono::weekday wd{d};
        if (wd != std::chrono::Saturday && wd != std::chrono::Sunday) ++n;
    }
    return n;
}

std::string DataAAAAMMDD(std::string_view d) {
    // part gives "" past the end, and substr clips a short tail: "1505" gives "" + "05" + "15" =
    // "0515".
    auto part = [&](std::size_t pos, std::size_t len) { return pos < d.size() ? std::string(d.substr(pos, len)) : std::string(); };
    return part(4, 4) + part(2, 2) + part(0, 2);
}

} // namespace zav::shell
