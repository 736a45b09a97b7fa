#include "util/text.hpp"

namespace zav::util {

std::string rtrim(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return rtrim(text);
}

std::string leftChars(std::string_view text, std::size_t chars) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continues the character before
        if (n++ == chars) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

} // namespace zav::util
