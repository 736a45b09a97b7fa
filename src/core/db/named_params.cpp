/*
 * Rewrites SQL so that each ":name" parameter becomes a positional "?" and its name is listed in
 * order. scanSql hands over the text in pieces: pieces other than code are copied whole, and code
 * pieces are scanned one character at a time.
 */
#include "db/named_params.hpp"

#include "db/sql_scanner.hpp"

#include <cctype>

namespace zav::db {
namespace {
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
} // namespace

ParsedSql parseNamedParams(std::string_view sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    scanSql(sql, [&out](std::string_view s, SqlPiece kind) {
        if (kind != SqlPiece::Code) {
            out.sql.append(s);
            return;
        }
        const std::size_t n = s.size();
        for (std::size_t i = 0; i < n;) {
            // Only a colon followed by a letter or '_' starts a name, so ":1" stays as written.
            // For example, "where id = :Id or p = :id" gives "where id = ? or p = ?" and names
            // ["ID", "ID"].
            if (s[i] == ':' && i + 1 < n && isNameStart(s[i + 1])) {
                std::size_t j = i + 1;
                while (j < n && sqlWordChar(s[j])) ++j;
                std::string name(s.substr(i + 1, j - i - 1));
                for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                out.names.push_back(std::move(name));
                out.sql.push_back('?');
                i = j;
            } else {
                out.sql.push_back(s[i++]);
            }
        }
    });
    return out;
}

} // namespace zav::db
