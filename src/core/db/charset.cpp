/*
 * Converts text between the program's UTF-8 and the database's single-byte Windows-1252, and
 * predicts whether a typed name survives that trip. Both directions use kHigh for bytes
 * 0x80..0x9F: utf8ToCp1252 maps code points back through toCp1252, and cp1252ToUtf8 maps bytes
 * forward through appendUtf8. unstorableName applies the same toCp1252 test, and utf8OrCp1252
 * picks its direction by whether the input already validates as UTF-8.
 */
#include "db/charset.hpp"

#include "util/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace zav::db {
namespace {

// Code points of bytes 0x80..0x9F in Windows-1252 (0 where the code page leaves the byte undefined).
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes at most three bytes, because every input is a byte value or a table entry below U+10000.
// For example, 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char toCp1252(char32_t cp) {
    // ASCII and 0xA0..0xFF have the same numbers in both sets; U+0080..U+009F and anything missing
    // from the table become "?".
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            // A stray byte that is not UTF-8: keep it as it is (already single-byte text).
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A sequence cut off by the end of the input produces one "?" and ends the conversion.
        if (i + len > s.size()) {
            out.push_back('?');
            break;
        }
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad continuation byte, the lead byte is copied raw and decoding restarts at the
        // next byte, which is then read as a lead of its own.
        if (!valid) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Four-byte sequences decode above U+FFFF, which the table never holds, so they become
        // "?".
        out.push_back(toCp1252(cp));
        i += len;
    }
    return out;
}

void cp1252ToUtf8(std::string_view bytes, std::string& out) {
    // Most database text is plain ASCII, the same bytes in both: the first byte above 0x7F is
    // looked for eight bytes at a time and what comes before it is copied whole.
    constexpr std::uint64_t kAlto = 0x8080808080808080ull;
    std::size_t ascii = 0;
    for (; ascii + 8 <= bytes.size(); ascii += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + ascii, sizeof w);
        if (w & kAlto) break;
    }
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.assign(bytes.substr(0, ascii));
    if (ascii == bytes.size()) return;
    // Reserves half again the remaining bytes. For example, 0xE9 grows to two bytes and a table
    // byte grows to three.
    out.reserve(bytes.size() + (bytes.size() - ascii) / 2);
    for (char ch : bytes.substr(ascii)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else if (c < 0xA0) {
            const char32_t cp = kHigh[c - 0x80];
            // A byte the code page leaves undefined keeps its own value as a code point in
            // U+0080..U+009F.
            appendUtf8(out, cp ? cp : c);
        } else {
            appendUtf8(out, c);
        }
    }
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    cp1252ToUtf8(bytes, out);
    return out;
}

namespace {
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Lead bytes 0xC0 and 0xC1 are rejected, since they could only encode a code point below
        // 0x80.
        if (len == 0 || (len == 2 && c < 0xC2) || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}
} // namespace

std::string unstorableName(std::string_view name, std::string_view what) {
    for (std::size_t i = 0; i < name.size();) {
        const util::Utf8Char ch = util::decodeUtf8(name, i);
        if (!ch.valid) {
            static const char* const digits = "0123456789ABCDEF";
            const auto b = static_cast<unsigned char>(name[i]);
            return std::string(what) + " tem o byte 0x" + digits[b >> 4] + digits[b & 0xF] +
                   ", que não forma um caractere UTF-8.";
        }
        if (util::isControl(ch.code))
            return std::string(what) + " tem o caractere de controle " + util::codePointText(ch.code) +
                   ", que um nome não pode ter.";
        // A literal "?" maps to itself, so it is excluded here; only characters the conversion
        // would replace are reported.
        if (ch.code != '?' && toCp1252(ch.code) == '?')
            return std::string(what) + " tem o caractere \"" + std::string(name.substr(i, ch.bytes)) + "\" (" +
                   util::codePointText(ch.code) + "), que o banco de dados não guarda (conjunto WIN1252).";
        i += ch.bytes;
    }
    return {};
}

std::string utf8OrCp1252(std::string_view bytes) {
    // For example, CP1252 "café" ends with the lone byte 0xE9, which fails the UTF-8 check, so the
    // text is converted.
    return validUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

} // namespace zav::db
