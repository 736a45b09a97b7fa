#pragma once
#include "db/connection.hpp"

#include <string>

namespace zav::db {
class Session;
}

namespace zav::schema {

// Creates a new consolidated database (dialect 1, Windows-1252) at the base layout, version
// 1.00, with the rows it comes with: control row, states and municipalities, code lists and
// the application entry of the access control. The release ladder brings it up to date.
// A failure removes the half-made file.
db::Connection createBaseDatabase(const db::ConnectParams& params);

// Why the attached database is not a consolidated database (a backup of another database
// restored by mistake): the text names what it lacks; empty when it is one.
std::string consolidatedDatabaseRefusal(db::Session& session);

// Loads TB_UF and TB_MUN from the compiled-in table of states and municipalities.
void loadStatesAndMunicipalities(db::Session& session);

} // namespace zav::schema
