#pragma once
#include <string>
#include <vector>

namespace zav::schema {

// The consolidated database as it is delivered, before the release ladder's first step
// (version 1.10) runs: every table with its primary key, the access-control indexes, the
// identifier generators and the stored procedures that hand out their values. The ladder
// then adds what later versions brought (work tables, ward counts, messages, providers, ...).
//
// One statement per element, in the order they must run (tables, primary keys, indexes,
// generators, procedures). All of it is SQL dialect 1: no quoted identifiers, no BIGINT or
// TIME; procedure bodies are complete statements without any terminator change and carry no
// ":name" parameters.
const std::vector<std::string>& baseSchemaStatements();

// Rows the delivered database already holds, other than states and municipalities (those are
// loaded from their own lists): the control row at version 1.00 and the application row of
// the access control.
const std::vector<std::string>& baseSeedStatements();

// A text column of the base layout and the width the programs write into it.
struct TextColumn {
    std::string table;
    std::string column;
    bool varying;  // VARCHAR, else CHAR
    int length;    // characters
    std::string type() const { return (varying ? "VARCHAR(" : "CHAR(") + std::to_string(length) + ")"; }
};

// Every CHAR and VARCHAR column of the base layout, table by table.
const std::vector<TextColumn>& baseTextColumns();

} // namespace zav::schema
