/*
 * Implements the fixed-point Money type as a signed 64-bit count of ten-thousandths. Each way in
 * (a double, text) and each sum or difference checks its range and raises zav::Error instead of
 * wrapping.
 */
#include "shell/money.hpp"

#include "error.hpp"

#include <cmath>
#include <limits>

namespace zav::shell {

namespace {
// Units per whole amount, giving four decimals: 1.5 is held as 15000.
constexpr std::int64_t kScale = 10000;
[[noreturn]] void overflow() { throw Error("Valor fora do intervalo permitido para valores monetários."); }
} // namespace

Money Money::fromDouble(double value) {
    if (!std::isfinite(value)) throw Error("Valor monetário inválido.");
    // Through the decimal text of 15 significant digits, so 0.29 enters as 0.2900 and not as
    // 0.28999999...
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    const long double v = std::strtold(buf, nullptr) * kScale;
    // std::round rounds halves away from zero, so a scaled value of 12345.5 becomes 12346 and
    // -12345.5 becomes -12346.
    const long double r = std::round(v);
    // Checked before the cast because converting an out-of-range floating value to an integer is
    // undefined.
    if (r > static_cast<long double>(std::numeric_limits<std::int64_t>::max()) ||
        r < static_cast<long double>(std::numeric_limits<std::int64_t>::min()))
        overflow();
    return fromUnits(static_cast<std::int64_t>(r));
}

Money Money::parse(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    // At most one leading sign. The sign is applied only after the magnitude is built.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t whole = 0;
    bool digits = false;
    // Each digit is added with overflow checks, so a whole part with too many digits raises the
    // range error instead of wrapping.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (__builtin_mul_overflow(whole, 10, &whole) || __builtin_add_overflow(whole, text[i] - '0', &whole))
            overflow();
        digits = true;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    // Either "." or "," is accepted as the decimal mark. A fifth decimal digit raises an error at
    // once.
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (++fracDigits > 4) throw Error("'" + text + "' tem mais de quatro casas decimais.");
            frac = frac * 10 + (text[i] - '0');
            digits = true;
        }
    }
    // Rejects "", "-" and ".", which have no digits, and any leftover text. "12." and ".5" pass,
    // while "1.234,56" fails at the ",".
    if (!digits || i != text.size()) throw Error("'" + text + "' não é um valor válido.");
    // Pads the decimals to four places: "1,5" gives frac 5000 and units 15000.
    for (int k = fracDigits; k < 4; ++k) frac *= 10;
    std::int64_t units = 0;
    if (__builtin_mul_overflow(whole, kScale, &units) || __builtin_add_overflow(units, frac, &units)) overflow();
    return fromUnits(negative ? -units : units);
}

// Division truncates toward zero and the remainder keeps its sign. So 12350 gives 123 remainder
// 50, rounded to 124; -12350 gives -124; and 12349 gives 123.
std::int64_t Money::cents() const {
    const std::int64_t q = units_ / 100;
    const std::int64_t r = units_ % 100;
    if (r >= 50) return q + 1;
    if (r <= -50) return q - 1;
    return q;
}

Money& Money::operator+=(Money o) {
    if (__builtin_add_overflow(units_, o.units_, &units_)) overflow();
    return *this;
}

Money& Money::operator-=(Money o) {
    if (__builtin_sub_overflow(units_, o.units_, &units_)) overflow();
    return *this;
}

} // namespace zav::shell
