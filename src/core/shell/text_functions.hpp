#pragma once
#include <string>
#include <string_view>

namespace zav::shell {

// Trims blanks at both ends, then puts the fill character in front until the text has
// `length` characters; a longer text is never shortened.
std::string lpad(std::string_view text, int length, char fill);
// Trims blanks at both ends, then appends the fill character up to `length` characters.
std::string rpad(std::string_view text, int length, char fill);
// Drops leading "0" characters; a text of zeros only gives the empty text.
std::string TiraZerosEsquerda(std::string_view text);
// Keeps two decimals by cutting towards zero (12.349 -> 12.34, -12.349 -> -12.34), judged on
// the value written with 15 significant digits so that 0.29 stays 0.29. Works over the whole
// range of doubles; a value that is not finite raises zav::Error.
double roundto2(double value);
// The statement for the history tables: with current false, every "tb_aih" in any mix of case
// becomes "tb_haih" ("tb_aih_msg" too); with current true the text is returned as it is.
std::string hist(std::string_view sql, bool current);

} // namespace zav::shell
