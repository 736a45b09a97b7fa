// The one reading of SQL text that named parameters, the history copies of a statement, the
// advanced filter and the query tool share: code, quoted text and comments.
#include "db/sql_literal.hpp"
#include "db/sql_scanner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zav::db::scanSql;
using zav::db::SqlPiece;

// The pieces as text: C[...] code, Q[...] quoted, L[...] line comment, B[...] block comment.
std::string pieces(std::string_view sql) {
    std::string out;
    scanSql(sql, [&](std::string_view text, SqlPiece kind) {
        const char* tag = kind == SqlPiece::Code ? "C" : kind == SqlPiece::Quoted ? "Q" : kind == SqlPiece::LineComment ? "L" : "B";
        out += tag + ("[" + std::string(text) + "]");
    });
    return out;
}

TEST(SqlScanner, CommentsQuotesAndQLiterals) {
    const struct {
        const char* sql;
        const char* pieces;
    } cases[] = {
        {"", ""},
        {"select 1", "C[select 1]"},
        // A line comment ends at the end of its line, whichever the line break.
        {"a -- x\nwhere 1=0", "C[a ]L[-- x]C[\nwhere 1=0]"},
        {"a -- x\r\nwhere", "C[a ]L[-- x]C[\r\nwhere]"},
        {"a -- x\rwhere", "C[a ]L[-- x]C[\rwhere]"},
        {"a -- x", "C[a ]L[-- x]"},
        {"a --\n--\nb", "C[a ]L[--]C[\n]L[--]C[\nb]"},
        {"a -- /* x\nb */", "C[a ]L[-- /* x]C[\nb */]"},
        {"a -- it's\nb 'c'", "C[a ]L[-- it's]C[\nb ]Q['c']"},
        // Block comments run to their end, across lines; what they hold ends nothing.
        {"a /* -- x\n ' */ b", "C[a ]B[/* -- x\n ' */]C[ b]"},
        {"a /* x", "C[a ]B[/* x]"},
        {"a/**/b", "C[a]B[/**/]C[b]"},
        // Quoted text holding comment marks, doubled quotes, line breaks.
        {"x = '--' and y = '/*'", "C[x = ]Q['--']C[ and y = ]Q['/*']"},
        {"x = 'it''s -- no'", "C[x = ]Q['it''s -- no']"},
        {"x = 'a\n-- b'\nc", "C[x = ]Q['a\n-- b']C[\nc]"},
        {"select \"A--B\" from t", "C[select ]Q[\"A--B\"]C[ from t]"},
        {"x = 'open -- ", "C[x = ]Q['open -- ]"},
        // q'…' with paired delimiters or one character at both ends; its quotes end nothing.
        {"q'{it's -- x}' -- y\nz", "Q[q'{it's -- x}']C[ ]L[-- y]C[\nz]"},
        {"Q'(a')' b", "Q[Q'(a')']C[ b]"},
        {"q'[/*]' b", "Q[q'[/*]']C[ b]"},
        {"q'<'>' b", "Q[q'<'>']C[ b]"},
        {"q'!--!' b", "Q[q'!--!']C[ b]"},
        {"aq'x' b", "C[aq]Q['x']C[ b]"},  // a name ending in q opens no q literal
        {"q'{open", "Q[q'{open]"},
    };
    for (const auto& c : cases) EXPECT_EQ(pieces(c.sql), c.pieces) << c.sql;
}

TEST(SqlScanner, AnyLengthAndNestingInOnePass) {
    // Thousands of nested parentheses, comments and quotes, and a megabyte of conditions: the
    // pieces cover the text exactly, in order.
    const std::string nested = std::string(200000, '(').append("1").append(200000, ')');
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "a = '--" + std::to_string(i) + "' or /* " + std::to_string(i) + " */ b -- c\n";
    for (const std::string& sql : {nested, many}) {
        std::string joined;
        std::size_t count = 0;
        scanSql(sql, [&](std::string_view text, SqlPiece) {
            joined.append(text);
            ++count;
        });
        EXPECT_EQ(joined, sql);
        EXPECT_EQ(count, sql == nested ? 1u : 20000u * 6 + 1);  // the last line break is code of its own
    }
}

TEST(SqlScanner, HistoryRewritingLeavesQuotedTextAlone) {
    auto upper = [](std::string_view part, char) {
        std::string s(part);
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    EXPECT_EQ(zav::db::rewriteCode("a q'{it's b}' c -- d\re", upper), "A q'{it's b}' C -- d\rE");
}

} // namespace
