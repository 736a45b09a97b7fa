/*
 * Splits SQL text into code, quoted text and comments in one left-to-right pass and reports each
 * piece through a callback. Code characters are not reported one by one: `code` marks where the
 * pending stretch began, and that stretch is emitted just before the next quoted piece or comment,
 * or at the end of the text.
 */
#include "db/sql_scanner.hpp"

#include <cctype>

namespace zav::db {

namespace {

// The closing character of a q'…' literal opened with `c`.
char closingOfQ(char c) {
    // Bracket openers close with their partner and any other character closes itself: q'[x]' ends
    // at "]'" and q'!x!' ends at "!'".
    switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return c;
    }
}

} // namespace

bool sqlWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

void scanSql(std::string_view sql, const std::function<void(std::string_view, SqlPiece)>& piece) {
    const std::size_t n = sql.size();
    std::size_t code = 0;  // where the current stretch of code began
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        SqlPiece kind = SqlPiece::Code;
        std::size_t end = i;
        if (c == '\'' || c == '"') {
            kind = SqlPiece::Quoted;
            end = i + 1;
            while (end < n) {
                if (sql[end] == c) {
                    // A doubled quote stays inside the literal, so 'it''s' is read as one piece.
                    if (end + 1 < n && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'' && (i == 0 || !sqlWordChar(sql[i - 1]))) {
            // q'<open>text<close>': the text may hold single quotes of its own.
            kind = SqlPiece::Quoted;
            // The q must not end a word, so in seq'x' the quote starts an ordinary literal.
            const char close = closingOfQ(sql[i + 2]);
            end = i + 3;
            while (end < n && !(sql[end] == close && end + 1 < n && sql[end + 1] == '\'')) ++end;
            // An unclosed q-literal runs to the end of the text.
            end = end < n ? end + 2 : n;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            kind = SqlPiece::LineComment;
            end = i + 2;
            while (end < n && sql[end] != '\n' && sql[end] != '\r') ++end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            kind = SqlPiece::BlockComment;
            const auto close = sql.find("*/", i + 2);
            end = close == std::string_view::npos ? n : close + 2;
        }
        if (kind == SqlPiece::Code) {
            ++i;
            continue;
        }
        // The pending code goes out before the piece, so pieces stay in text order.
        if (i > code) piece(sql.substr(code, i - code), SqlPiece::Code);
        piece(sql.substr(i, end - i), kind);
        i = end;
        code = end;
    }
    if (n > code) piece(sql.substr(code, n - code), SqlPiece::Code);
}

} // namespace zav::db
