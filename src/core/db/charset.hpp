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

// Why a name typed by a user (a user's name, a definition's title) cannot be stored as typed
// in the database's single-byte set, as one sentence beginning with `what`:
//   what + " tem o caractere \"ł\" (U+0142), que o banco de dados não guarda (conjunto WIN1252)."
// and the same with "o caractere de controle U+001B" or "o byte 0xE9, que não forma um caractere
// UTF-8"; empty when every character can be stored. Such a name would otherwise be stored with
// "?" in place of the character and never be found again by the name typed. This is the one
// check of every place that stores a name; the sentence never carries a control character.
std::string unstorableName(std::string_view name, std::string_view what);

// Text from outside the database whose encoding is not told (a settings file written by the
// earlier program on Windows, or by this one): kept when it is valid UTF-8, else read as
// Windows-1252.
std::string utf8OrCp1252(std::string_view bytes);

} // namespace zav::db
