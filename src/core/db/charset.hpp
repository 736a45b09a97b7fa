#pragma once
#include <string>
#include <string_view>

namespace zav::db {

// Database text is single-byte Windows-1252; inside the program text is UTF-8.
// These two functions are the only place where one becomes the other.
std::string utf8ToCp1252(std::string_view utf8);
std::string cp1252ToUtf8(std::string_view bytes);
// The same written into `out` (its text replaced, its room kept).
void cp1252ToUtf8(std::string_view bytes, std::string& out);

// Text from outside the database whose encoding is not told (a settings file written by the
// earlier program on Windows, or by this one): kept when it is valid UTF-8, else read as
// Windows-1252.
std::string utf8OrCp1252(std::string_view bytes);

} // namespace zav::db
