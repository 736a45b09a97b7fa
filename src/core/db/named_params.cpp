#include "db/named_params.hpp"

#include <cctype>

namespace zav::db {
namespace {
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
} // namespace

ParsedSql parseNamedParams(std::string_view s) {
    ParsedSql out;
    out.sql.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            // Quoted text runs to the matching quote; a doubled quote stays inside.
            std::size_t j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const std::size_t end = j < n ? j + 1 : n;
            out.sql.append(s.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            std::size_t j = s.find('\n', i);
            if (j == std::string_view::npos) j = n;
            out.sql.append(s.substr(i, j - i));
            i = j;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            std::size_t j = s.find("*/", i + 2);
            j = (j == std::string_view::npos) ? n : j + 2;
            out.sql.append(s.substr(i, j - i));
            i = j;
        } else if (c == ':' && i + 1 < n && isNameStart(s[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && isNameChar(s[j])) ++j;
            std::string name(s.substr(i + 1, j - i - 1));
            for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out.names.push_back(std::move(name));
            out.sql.push_back('?');
            i = j;
        } else {
            out.sql.push_back(c);
            ++i;
        }
    }
    return out;
}

} // namespace zav::db
