#include "db/charset.hpp"
#include "util/utf8.hpp"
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

// The one check of the names the program stores: the first character the database cannot keep
// as typed is named, by itself when it prints and by its code point always.
TEST(Charset, NamesTheDatabaseCannotKeepAreRefusedByTheirCharacter) {
    const struct {
        std::string name;
        std::string refusal;
    } cases[] = {
        {"joão D'Ávila € “x” – ‰ Ÿ", ""},
        {"", ""},
        {"?", ""},
        {"łukasz", "O nome tem o caractere \"ł\" (U+0142), que o banco de dados não guarda (conjunto WIN1252)."},
        {"ana ✓", "O nome tem o caractere \"✓\" (U+2713), que o banco de dados não guarda (conjunto WIN1252)."},
        {"a😀", "O nome tem o caractere \"😀\" (U+1F600), que o banco de dados não guarda (conjunto WIN1252)."},
        {"ze\x1b[31m", "O nome tem o caractere de controle U+001B, que um nome não pode ter."},
        {"tab\there", "O nome tem o caractere de controle U+0009, que um nome não pode ter."},
        {"x\x7f", "O nome tem o caractere de controle U+007F, que um nome não pode ter."},
        {"c1\xc2\x9b", "O nome tem o caractere de controle U+009B, que um nome não pode ter."},
        {"jo\xe3o", "O nome tem o byte 0xE3, que não forma um caractere UTF-8."},
        {"over\xc0\xaflong", "O nome tem o byte 0xC0, que não forma um caractere UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zav::db::unstorableName(c.name, "O nome"), c.refusal);
        // What is accepted comes back from the database as it was typed.
        if (c.refusal.empty()) {
            EXPECT_EQ(zav::db::cp1252ToUtf8(zav::db::utf8ToCp1252(c.name)), c.name);
        }
    }
}

TEST(Charset, TerminalTextShowsControlCharactersAsEscapes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Opção desconhecida: --x", "Opção desconhecida: --x"},
        {"a\tb", "a\tb"},
        {"\x1b[2J\x1b]0;t\x07", "\\x1b[2J\\x1b]0;t\\x07"},
        {"linha\r\noutra", "linha\\x0d\\x0aoutra"},
        {"\x7f\xc2\x85\xc2\x9b", "\\x7f\\u0085\\u009b"},
        {"ab\xff\xe3", "ab\\xff\\xe3"},
        {"ł✓😀", "ł✓😀"},
    };
    for (const auto& c : cases) EXPECT_EQ(zav::util::visibleText(c.text), c.shown) << c.shown;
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
