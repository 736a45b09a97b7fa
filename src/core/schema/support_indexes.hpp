#pragma once
// Indexes of our own that the reports, the removal and the look-ups need to stay as fast on the
// sixtieth month as on the first. They carry no meaning of the layout: a database gains the
// missing ones whenever it is created or brought up to date, and its recorded versions stay.
#include "line_sink.hpp"

#include <set>
#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::schema {

struct SupportIndex {
    const char* name;
    const char* table;
    std::vector<const char*> columns;
};

const std::vector<SupportIndex>& supportIndexes();

// "CREATE INDEX name ON table (columns)".
std::string createIndexStatement(const SupportIndex& index);

// The tables carrying support indexes that the database has.
std::set<std::string> supportIndexTables(db::Session& session);

// Creates the support indexes the database lacks on the tables it has (each committed at
// once), with a line to `out` before each (a large table takes a while), except on the tables
// in `quiet` (tables just created, empty); answers the names created.
std::vector<std::string> ensureSupportIndexes(db::Session& session, LineSink& out,
                                              const std::set<std::string>& quiet = {});

} // namespace zav::schema
