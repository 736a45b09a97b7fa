#pragma once
// Text columns an old installation holds narrower than the programs write them. The widths of
// some columns (the access control's names and passwords, the codes whose width the archives
// do not fix) were never fixed, and databases made elsewhere hold them narrower: a password
// hash or a long user name then fails with "string right truncation". Such columns are widened
// to the layout's width before anything writes into them.
#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::schema {

struct WidenedColumn {
    std::string table;
    std::string column;
    std::string from;  // the type the database held, "VARCHAR(30)"
    std::string to;    // the layout's, "VARCHAR(128)"
    // "Coluna TB_CA_AUSR.PASS passa de VARCHAR(30) para VARCHAR(128)".
    std::string text() const;
};

// Widens every text column of the base layout that the database holds narrower than the
// layout (each change committed at once) and answers what it changed; an access-control column
// held as CHAR where the layout has VARCHAR becomes VARCHAR too. A CHAR column that becomes
// VARCHAR loses the blanks its values were padded with. Tables and columns the database lacks
// are left alone.
std::vector<WidenedColumn> widenNarrowColumns(db::Session& session);

} // namespace zav::schema
