#pragma once
// Indexes of our own that the reports, the removal and the look-ups need to stay as fast on the
// sixtieth month as on the first. They carry no meaning of the layout: a database gains the
// missing ones whenever it is created or brought up to date, and its recorded versions stay.
#include "line_sink.hpp"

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

// Creates the support indexes the database lacks on the tables it has (each committed at
// once), with a line to `out` before each (a large table takes a while); answers the names
// created.
std::vector<std::string> ensureSupportIndexes(db::Session& session, LineSink& out);

} // namespace zav::schema
