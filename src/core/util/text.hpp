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

// The text without the blanks at its end.
std::string rtrim(std::string_view text);
// The text without the blanks at both ends.
std::string trim(std::string_view text);
// The first `chars` characters of a UTF-8 text (a character is never cut in two).
std::string leftChars(std::string_view text, std::size_t chars);

} // namespace zav::util
