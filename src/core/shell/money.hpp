#pragma once
#include <compare>
#include <cstdint>
#include <string>

namespace zav::shell {

// A money amount in fixed point with four decimals, for running totals that must not drift
// the way sums of doubles do. Values read from the database (doubles) are rounded to the
// nearest ten-thousandth when they enter.
class Money {
public:
    constexpr Money() = default;
    // Amount in ten-thousandths of the unit.
    static constexpr Money fromUnits(std::int64_t units) {
        Money m;
        m.units_ = units;
        return m;
    }
    // Rounds half away from zero to four decimals; a value that is not finite or does not fit
    // raises zav::Error.
    static Money fromDouble(double value);
    // Reads "1234.5", "-0,25", "1.234,56" is not accepted: one optional sign, digits, one "."
    // or "," and at most four decimals.
    static Money parse(const std::string& text);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const { return static_cast<double>(units_) / 10000.0; }
    // Rounded half away from zero to two decimals, in hundredths.
    std::int64_t cents() const;

    Money& operator+=(Money o);
    Money& operator-=(Money o);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    Money operator-() const { return fromUnits(-units_); }
    Money& operator+=(double value) { return *this += fromDouble(value); }
    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    std::int64_t units_ = 0;
};

} // namespace zav::shell
