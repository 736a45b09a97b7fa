#pragma once
#include <string>
#include <string_view>

namespace zav::db {

// The one way a value becomes part of SQL text where a statement is built as text on purpose
// (the advanced filter's predicate, stored definitions): the value between single quotes,
// every single quote inside it doubled. Whatever the value holds (quotes, "--", "/*", ":name"),
// the result is one string literal and cannot change the statement around it.
std::string sqlLiteral(std::string_view value);

} // namespace zav::db
