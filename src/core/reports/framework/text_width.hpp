#pragma once
// How wide a text prints, measured with the widths of the printed font's characters: what the
// engine fits texts to their boxes by.
#include "reports/framework/prepared_report.hpp"

#include <string>
#include <string_view>

namespace zav::reports {

// The marker a text cut to its box ends with.
inline constexpr std::string_view kMarcaDeCorte = "…";
// What a measured width may pass its box by and still count as fitting (rounding of the printed
// glyphs' positions), in layout units.
inline constexpr double kFolgaLargura = 0.25;

// The width the text takes printed in the font, in layout units (kerning left out, which only
// narrows a text).
double larguraImpressa(std::string_view text, const Font& font);
// Whether the text fits in `width`.
bool cabe(std::string_view text, double width, const Font& font);
// The text as it fits in `width`: whole when it fits, else as many of its first characters as fit
// with the marker "…" after them (blanks before the marker dropped).
std::string cortaComMarca(std::string_view text, double width, const Font& font);
// The first `n` characters of the text (blanks at its end dropped), with the marker after them
// when the text has more: a name a report prints to a fixed number of characters.
std::string primeirosComMarca(std::string_view text, std::size_t n);

} // namespace zav::reports
