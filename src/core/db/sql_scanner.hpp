#pragma once
// The one reading of SQL text that every part of the program shares (named parameters, the
// history copies of a statement, the advanced filter's insertion, the query tool): which parts
// are code, quoted text or comments, as the engine reads them.
#include <functional>
#include <string_view>

namespace zav::db {

enum class SqlPiece {
    Code,          // anything else, in stretches as long as they go
    Quoted,        // '…' and "…" (a doubled quote stays inside), q'…' with its own delimiters
    LineComment,   // "--" up to the end of its line; the line break is not part of it
    BlockComment,  // "/*" up to and with "*/"
};

// Calls `piece` for consecutive pieces of `sql` that together are the whole text, in order.
// Quoted text or a block comment left open runs to the end of the text. One pass over the
// characters, no recursion: any length and any nesting is read in the same way.
void scanSql(std::string_view sql, const std::function<void(std::string_view text, SqlPiece kind)>& piece);

// Whether a character continues a word (a name or a keyword): letters, digits, '_' and '$'.
bool sqlWordChar(char c);

} // namespace zav::db
