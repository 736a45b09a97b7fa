#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {

// SQL text with ":name" parameters turned into positional "?" markers. Quoted text and
// comments, as scanSql reads them (q'…' literals too), are copied untouched. A name may repeat; every use is a
// position of its own. Names compare without regard to case.
struct ParsedSql {
    std::string sql;
    std::vector<std::string> names;  // upper-cased, one per position
};

ParsedSql parseNamedParams(std::string_view sql);

} // namespace zav::db
