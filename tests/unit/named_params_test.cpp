#include "db/charset.hpp"
#include "db/named_params.hpp"

#include <gtest/gtest.h>

namespace {

using zav::db::parseNamedParams;

struct ParamCase {
    const char* sql;
    const char* expected;
    std::vector<std::string> names;
};

TEST(NamedParams, PositionsAndSkippedText) {
    const ParamCase cases[] = {
        {"select * from t where a = :pCMPT", "select * from t where a = ?", {"PCMPT"}},
        {"a = :p and b = :P and c = :q", "a = ? and b = ? and c = ?", {"P", "P", "Q"}},
        {"x = ':notparam' and y = :p", "x = ':notparam' and y = ?", {"P"}},
        {"x = 'it''s :no' and y = :p", "x = 'it''s :no' and y = ?", {"P"}},
        {"select \"A:B\" from t where c = :p", "select \"A:B\" from t where c = ?", {"P"}},
        {"-- :skip\nwhere a = :p", "-- :skip\nwhere a = ?", {"P"}},
        {"/* :skip */ a = :p_1$x", "/* :skip */ a = ?", {"P_1$X"}},
        {"a = :1 and b=:", "a = :1 and b=:", {}},
        {"unterminated ':p", "unterminated ':p", {}},
        {"x = q'{it's :no}' and y = :p", "x = q'{it's :no}' and y = ?", {"P"}},
        {"-- :skip\r:p", "-- :skip\r?", {"P"}},
    };
    for (const auto& c : cases) {
        const auto r = parseNamedParams(c.sql);
        EXPECT_EQ(r.sql, c.expected) << c.sql;
        EXPECT_EQ(r.names, c.names) << c.sql;
    }
}

TEST(Charset, Win1252RoundTrip) {
    const std::string text = "ação Ç é ü € “aspas” – ‰";
    const std::string bytes = zav::db::utf8ToCp1252(text);
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xE7);  // ç
    EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 0x80); // €
    EXPECT_EQ(zav::db::cp1252ToUtf8(bytes), text);
    // Characters outside the code page become '?'.
    EXPECT_EQ(zav::db::utf8ToCp1252("a✓b"), "a?b");
    // Undefined bytes of the code page still come back as something printable.
    EXPECT_EQ(zav::db::cp1252ToUtf8("\x81"), "\xC2\x81");
}

TEST(Charset, AsciiRunsBeforeAndAfterTheFirstAccentedByte) {
    // Plain text is copied eight bytes at a time up to the first byte above 0x7F: accents on
    // either side of a word's boundary, and written over a longer text held before.
    for (const std::string& ascii : {std::string(), std::string("ABCDEFG"), std::string("ABCDEFGH"),
                                     std::string("ABCDEFGHI"), std::string(16, 'x'), std::string(23, 'y')}) {
        for (const std::string& tail : {std::string(), std::string("\xE7"), std::string("\xE7" "AO DE SA\xDA" "DE")}) {
            const std::string bytes = ascii + tail;
            std::string utf8 = ascii;
            for (char c : tail) utf8 += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : c == '\xE7' ? "ç" : "Ú";
            std::string out(100, '#');
            zav::db::cp1252ToUtf8(bytes, out);
            EXPECT_EQ(out, utf8) << bytes;
            EXPECT_EQ(zav::db::cp1252ToUtf8(bytes), utf8) << bytes;
        }
    }
}

} // namespace
