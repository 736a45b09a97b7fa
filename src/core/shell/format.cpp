/*
 * Formats and parses the program's numbers, money, dates and times, using the separators and
 * currency symbol from format.hpp. numberInto does the decimal work for number and money(double),
 * writing into a caller's stack buffer. It has a fast path for whole cents and a general path that
 * rounds the 15-significant-digit text by hand. integer and amount group exact integers through
 * groupThousands. parseNumber and parseDate check their text and raise zav::Error when it is not
 * in the program's form.
 */
#include "shell/format.hpp"

#include "error.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zav::shell::fmt {

namespace {

// A separator goes before each group of three counted from the right: "1234567" has n = 7, so
// separators fall before i = 1 and i = 4, giving "1.234.567".
std::string groupThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += kThousands;
        out += digits[i];
    }
    return out;
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

} // namespace

namespace {
// number() written into `out` (room for 600 characters); its length.
int numberInto(char* out, double value, int decimals) {
    if (!std::isfinite(value)) throw Error("Valor numérico inválido.");
    // The clamp caps the digits kept, so dig[keep] stays inside dig's 400 characters even for the
    // largest doubles.
    decimals = std::clamp(decimals, 0, 30);
    // Money is mostly whole cents: a value within 1e-6 of n/100 (and below a billion) has n/100
    // as its 15-significant-digit form, so it prints from the integer n without the general
    // rounding below.
    if (decimals == 2 && std::fabs(value) < 1e9) {
        // For 1234.5: cents 123450, its digits stored reversed, and the loop below emits "1", ".",
        // "234", then ",50".
        const double cents = value * 100;
        const double whole = std::round(cents);
        if (std::fabs(cents - whole) < 1e-4) {
            const auto n = static_cast<std::int64_t>(whole);
            std::uint64_t a = static_cast<std::uint64_t>(n < 0 ? -n : n);
            char digits[24];
            int k = 0;
            do {
                digits[k++] = static_cast<char>('0' + a % 10);
                a /= 10;
            } while (a > 0 || k < 3);  // at least "0" before the two decimals
            int o = 0;
            // A zero cent count has n = 0, so no sign is written.
            if (n < 0) out[o++] = '-';
            for (int i = k - 1; i >= 2; --i) {
                out[o++] = digits[i];
                if (i > 2 && (i - 2) % 3 == 0) out[o++] = kThousands;
            }
            out[o++] = kDecimal;
            out[o++] = digits[1];
            out[o++] = digits[0];
            return o;
        }
    }
    // |value| rounded half away from zero to `decimals`, from its 15-significant-digit decimal
    // form: the correctly rounded digits to_chars gives for "%.14e" (several times faster than
    // printf on a report's every amount). All the work is done in buffers on the stack.
    char sci[40];
    // Precision 14 gives 15 significant digits. One byte is held back for the terminator written
    // next.
    char* const fim = std::to_chars(sci, sci + sizeof sci - 1, std::fabs(value), std::chars_format::scientific, 14).ptr;
    *fim = '\0';  // d.dddddddddddddde+XX
    char dig[400];  // the digits, with the decimal point after position `point`
    // point is the count of digits before the decimal point, exponent + 1: "1.23...e+03" gives 4.
    int n = 0, point = std::atoi(std::strchr(sci, 'e') + 1) + 1;
    // For 0.00123 the exponent is -3, so point is -2. Three zeros go in front, and "000123..."
    // with point 1 reads as 0.00123.
    if (point <= 0) {
        std::memset(dig, '0', static_cast<std::size_t>(1 - point));
        n = 1 - point;
        point = 1;
    }
    for (const char* p = sci; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') dig[n++] = *p;
    const int keep = point + decimals;
    while (n < keep + 1) dig[n++] = '0';
    // Only the first dropped digit decides, on the magnitude; the sign is added later, so rounding
    // is half away from zero.
    const bool up = dig[keep] >= '5';
    n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && dig[i] == '9') dig[i--] = '0';
        if (i < 0) {
            std::memmove(dig + 1, dig, static_cast<std::size_t>(n));
            dig[0] = '1';
            ++n;
            ++point;
        } else {
            ++dig[i];
        }
    }
    int first = 0;  // leading zeros of the whole part go, one zero stays
    while (first < point - 1 && dig[first] == '0') ++first;
    // A negative value that rounds to all zeros loses its sign: -0.001 with 2 decimals prints
    // "0,00".
    const bool zero = std::all_of(dig + first, dig + n, [](char c) { return c == '0'; });
    int o = 0;
    if (value < 0 && !zero) out[o++] = '-';
    const int whole = point - first;
    for (int i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0) out[o++] = kThousands;
        out[o++] = dig[first + i];
    }
    if (decimals > 0) {
        out[o++] = kDecimal;
        std::memcpy(out + o, dig + point, static_cast<std::size_t>(decimals));
        o += decimals;
    }
    return o;
}
} // namespace

std::string number(double value, int decimals) {
    char out[600];
    // 600 characters is the room numberInto writes into.
    return std::string(out, static_cast<std::size_t>(numberInto(out, value, decimals)));
}

std::string integer(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative) digits.erase(0, 1);
    return (negative ? "-" : "") + groupThousands(digits);
}

std::string amount(Money value) {
    const std::int64_t c = value.cents();
    // -(c + 1) + 1 takes the magnitude without negating the most negative int64, which has no
    // positive counterpart.
    const std::uint64_t a = c < 0 ? static_cast<std::uint64_t>(-(c + 1)) + 1 : static_cast<std::uint64_t>(c);
    // 123456 cents gives "1.234" + "," + "56".
    std::string out = groupThousands(std::to_string(a / 100)) + kDecimal + two(static_cast<int>(a % 100));
    return c < 0 ? "-" + out : out;
}

std::string money(Money value) {
    std::string a = amount(value);
    // The '-' of amount is dropped, and the symbol and amount go inside parentheses: -123456 cents
    // gives "(R$ 1.234,56)".
    if (!a.empty() && a.front() == '-') return std::string("(") + kCurrencySymbol + a.substr(1) + ")";
    return kCurrencySymbol + a;
}

std::string money(double value) {
    // "R$ 1.234,56", "(R$ 1.234,56)" when negative, made in one buffer.
    char out[620];
    const std::size_t simbolo = std::strlen(kCurrencySymbol);
    // out[0] is left free for '(' and the number is written right after the symbol. The negative
    // form then needs no second copy.
    std::memcpy(out + 1, kCurrencySymbol, simbolo);
    char* const numero = out + 1 + simbolo;
    int n = numberInto(numero, value, 2);
    if (n > 0 && numero[0] == '-') {
        out[0] = '(';
        // The digits shift left over the '-' and ')' takes the freed last place, so the length
        // stays n: "-1.234,56" becomes "1.234,56)".
        std::memmove(numero, numero + 1, static_cast<std::size_t>(n - 1));
        numero[n - 1] = ')';
        return std::string(out, 1 + simbolo + static_cast<std::size_t>(n));
    }
    return std::string(out + 1, simbolo + static_cast<std::size_t>(n));
}

std::string date(int year, int month, int day) {
    char b[16];
    // Day first: date(2009, 5, 1) gives "01/05/2009".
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
            // The first comma becomes '.' for strtod; a second one falls to the branch below.
            plain += '.';
            decimal = true;
        } else {
            // Any other character stops the scan with i short of the end, and the check below
            // rejects it.
            digits = false;
            break;
        }
    }
    // A sign or comma alone, or an empty text, has no digit and is rejected.
    if (!digits || i != text.size()) throw Error("'" + text + "' não é um valor numérico válido.");
    return std::strtod(plain.c_str(), nullptr);
}

db::Timestamp parseDate(const std::string& text) {
    const auto bad = [&]() { return Error("'" + text + "' não é uma data válida."); };
    // Only the exact ten-character form with '/' at positions 2 and 5 is read.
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
    // The calendar check rejects texts like "31/04/2009".
    if (!ymd.ok()) throw bad();
    return t;
}

} // namespace zav::shell::fmt
