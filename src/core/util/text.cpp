#include "util/text.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zav::util {

std::string rtrim(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string_view trimView(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

std::size_t characters(std::string_view utf8) {
    // The bytes less the continuation bytes (10xxxxxx), eight bytes at a time: a byte's bit 7
    // set and its bit 6 (moved up by the shift) clear.
    constexpr std::uint64_t kAlto = 0x8080808080808080ull;
    std::size_t continuacoes = 0, i = 0;
    for (; i + 8 <= utf8.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, utf8.data() + i, sizeof w);
        if (const std::uint64_t alto = w & kAlto) continuacoes += std::popcount(alto & ~((w << 1) & kAlto));
    }
    if (i < utf8.size()) {  // the last bytes, in a word of their own (zeros count as no byte)
        std::uint64_t w = 0;
        std::memcpy(&w, utf8.data() + i, utf8.size() - i);
        if (const std::uint64_t alto = w & kAlto) continuacoes += std::popcount(alto & ~((w << 1) & kAlto));
    }
    return utf8.size() - continuacoes;
}

std::string firstCharacters(std::string_view utf8, std::size_t n) {
    std::size_t i = 0;
    while (i < utf8.size() && n > 0) {
        ++i;
        while (i < utf8.size() && continuation(utf8[i])) ++i;
        --n;
    }
    return std::string(utf8.substr(0, i));
}

} // namespace zav::util
