#pragma once
#include <string>
#include <string_view>

namespace zav::db {

// Database text is single-byte Windows-1252; inside the program text is UTF-8.
// These two functions are the only place where one becomes the other.
std::string utf8ToCp1252(std::string_view utf8);
std::string cp1252ToUtf8(std::string_view bytes);

} // namespace zav::db
