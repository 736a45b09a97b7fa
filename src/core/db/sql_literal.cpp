#include "db/sql_literal.hpp"

namespace zav::db {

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
    std::size_t i = 0;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) out += code(sql.substr(start, end - start), start == 0 ? '\0' : sql[start - 1]);
    };
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t end = std::string_view::npos;
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            end = j < sql.size() ? j + 1 : sql.size();
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const auto eol = sql.find('\n', i);
            end = eol == std::string_view::npos ? sql.size() : eol;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const auto close = sql.find("*/", i + 2);
            end = close == std::string_view::npos ? sql.size() : close + 2;
        }
        if (end == std::string_view::npos) {
            ++i;
            continue;
        }
        flush(i);
        out += sql.substr(i, end - i);
        i = end;
        start = end;
    }
    flush(sql.size());
    return out;
}

} // namespace zav::db
