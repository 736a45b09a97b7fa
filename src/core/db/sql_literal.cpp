/*
 * Turns values into SQL text: a value becomes a quoted literal, and a rewrite touches only the
 * code stretches that scanSql finds.
 */
#include "db/sql_literal.hpp"

#include "db/sql_scanner.hpp"

namespace zav::db {

// Example: O'Brien becomes 'O''Brien'; the reserve covers the two outer quotes.
std::string sqlLiteral(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string rewriteCode(std::string_view sql,
                        const std::function<std::string(std::string_view part, char before)>& code) {
    std::string out;
    out.reserve(sql.size() + 64);
    scanSql(sql, [&](std::string_view part, SqlPiece kind) {
        if (kind != SqlPiece::Code) {
            out += part;
            return;
        }
        // Each piece is a view into sql, so its offset gives the character just before it.
        const std::size_t at = static_cast<std::size_t>(part.data() - sql.data());
        out += code(part, at == 0 ? '\0' : sql[at - 1]);
    });
    return out;
}

} // namespace zav::db
