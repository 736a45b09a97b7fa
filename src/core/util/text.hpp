#pragma once
// Blanks around texts read from fixed-width columns, files and typed fields. A blank is the
// space and every control character below it (NUL padding, tab, CR, LF): what a CHAR column
// pads with, what a DBF or a settings line may carry at its ends.
#include <string>
#include <string_view>

namespace zav::util {

// Whether c counts as a blank at the ends of a text.
constexpr bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The part of a text between its blanks at both ends (a view into it).
std::string_view trimView(std::string_view text);
// The text without the blanks at its end.
std::string rtrim(std::string_view text);
// The text without the blanks at both ends.
std::string trim(std::string_view text);

// Characters of a UTF-8 text (what a printed line's width counts, not bytes).
std::size_t characters(std::string_view utf8);
// The first `n` characters of a UTF-8 text (all of it when shorter).
std::string firstCharacters(std::string_view utf8, std::size_t n);

} // namespace zav::util
