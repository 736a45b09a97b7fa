#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace zav::db {

// The one way a value becomes part of SQL text where a statement is built as text on purpose
// (the advanced filter's predicate, stored definitions): the value between single quotes,
// every single quote inside it doubled. Whatever the value holds (quotes, "--", "/*", ":name"),
// the result is one string literal and cannot change the statement around it.
std::string sqlLiteral(std::string_view value);

// Rewrites the code of an SQL text and leaves its quoted text and comments (as scanSql reads
// them) as they are: every stretch of code between them goes through `code`, with the
// character just before the stretch ('\0' at the start of the text).
std::string rewriteCode(std::string_view sql,
                        const std::function<std::string(std::string_view part, char before)>& code);

} // namespace zav::db
