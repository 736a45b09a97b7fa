#pragma once
#include "db/value.hpp"
#include "shell/money.hpp"

#include <cstdint>
#include <string>

namespace zav::shell {

// The program's number, money, date and time formats, the same in every window and report:
// "." between thousands, "," before decimals, money as "R$ " and the amount with two decimals
// (negative amounts in parentheses), dates "dd/mm/yyyy", times "HH:mm" and "HH:mm:ss".
namespace fmt {

inline constexpr const char* kCurrencySymbol = "R$ ";
inline constexpr char kThousands = '.';
inline constexpr char kDecimal = ',';

// 1234567.891 with 2 decimals -> "1.234.567,89". Rounds half away from zero on the decimal
// value as written with 15 significant digits (2.675 -> "2,68").
std::string number(double value, int decimals = 2);
std::string integer(std::int64_t value);
// "R$ 1.234,56"; negative amounts "(R$ 1.234,56)".
std::string money(double value);
std::string money(Money value);
// Amount with thousands and two decimals, without the symbol ("-1.234,56").
std::string amount(Money value);

std::string date(int year, int month, int day);
std::string date(const db::Timestamp& t);
std::string shortTime(const db::Timestamp& t);  // "HH:mm"
std::string longTime(const db::Timestamp& t);   // "HH:mm:ss"

// Reads a number written in the program's format ("1.234,56", "-12,5", "42"); zav::Error when
// the text is not a number.
double parseNumber(const std::string& text);
// Reads "dd/mm/yyyy"; zav::Error when the text is not a valid date.
db::Timestamp parseDate(const std::string& text);

} // namespace fmt
} // namespace zav::shell
