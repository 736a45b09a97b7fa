#include "shell/format.hpp"

#include "error.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zav::shell::fmt {

namespace {

std::string groupThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += kThousands;
        out += digits[i];
    }
    return out;
}

// Integer and fraction digits of |value| rounded half away from zero to `decimals`, from the
// value's 15-significant-digit decimal form: the correctly rounded digits "%.14e" prints, taken
// from to_chars, which is several times faster than printf on a report's every amount.
void decimalDigits(double value, int decimals, std::string& whole, std::string& frac) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14).ptr;
    *end = '\0';  // d.dddddddddddddde+XX
    std::string mant;
    mant.reserve(16);
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mant += *p;
    const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    // Digits of the value with the decimal point after position point.
    int point = exp10 + 1;
    std::string digits = mant;
    if (point <= 0) {
        digits.insert(0, static_cast<std::size_t>(-point + 1), '0');
        point = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(point + decimals);
    if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        int i = static_cast<int>(keep) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(0, "1");
            ++point;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    whole = digits.substr(0, static_cast<std::size_t>(point));
    frac = digits.substr(static_cast<std::size_t>(point));
    const auto nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

} // namespace

std::string number(double value, int decimals) {
    if (!std::isfinite(value)) throw Error("Valor numérico inválido.");
    if (decimals < 0) decimals = 0;
    std::string whole, frac;
    decimalDigits(value, decimals, whole, frac);
    std::string out = groupThousands(whole);
    if (decimals > 0) out += kDecimal + frac;
    const bool zero = whole == "0" && frac.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out.insert(0, "-");
    return out;
}

std::string integer(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative) digits.erase(0, 1);
    return (negative ? "-" : "") + groupThousands(digits);
}

std::string amount(Money value) {
    const std::int64_t c = value.cents();
    const std::uint64_t a = c < 0 ? static_cast<std::uint64_t>(-(c + 1)) + 1 : static_cast<std::uint64_t>(c);
    std::string out = groupThousands(std::to_string(a / 100)) + kDecimal + two(static_cast<int>(a % 100));
    return c < 0 ? "-" + out : out;
}

std::string money(Money value) {
    std::string a = amount(value);
    if (!a.empty() && a.front() == '-') return std::string("(") + kCurrencySymbol + a.substr(1) + ")";
    return kCurrencySymbol + a;
}

std::string money(double value) {
    std::string a = number(value, 2);
    if (!a.empty() && a.front() == '-') return std::string("(") + kCurrencySymbol + a.substr(1) + ")";
    return kCurrencySymbol + a;
}

std::string date(int year, int month, int day) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", day, month, year);
    return b;
}

std::string date(const db::Timestamp& t) { return date(t.year, t.month, t.day); }
std::string shortTime(const db::Timestamp& t) { return two(t.hour) + ":" + two(t.minute); }
std::string longTime(const db::Timestamp& t) { return shortTime(t) + ":" + two(t.second); }

double parseNumber(const std::string& text) {
    std::string plain;
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) plain += text[i++];
    bool digits = false, decimal = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            digits = true;
        } else if (c == kThousands && !decimal && digits) {
            continue;
        } else if (c == kDecimal && !decimal) {
            plain += '.';
            decimal = true;
        } else {
            digits = false;
            break;
        }
    }
    if (!digits || i != text.size()) throw Error("'" + text + "' não é um valor numérico válido.");
    return std::strtod(plain.c_str(), nullptr);
}

db::Timestamp parseDate(const std::string& text) {
    const auto bad = [&]() { return Error("'" + text + "' não é uma data válida."); };
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') throw bad();
    auto num = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t k = pos; k < pos + len; ++k) {
            if (text[k] < '0' || text[k] > '9') throw bad();
            v = v * 10 + (text[k] - '0');
        }
        return v;
    };
    db::Timestamp t;
    t.day = num(0, 2);
    t.month = num(3, 2);
    t.year = num(6, 4);
    const std::chrono::year_month_day ymd{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                                          std::chrono::day{static_cast<unsigned>(t.day)}};
    if (!ymd.ok()) throw bad();
    return t;
}

} // namespace zav::shell::fmt
