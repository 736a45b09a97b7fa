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

} // namespace zav::util
