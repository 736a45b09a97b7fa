#pragma once
#include "db/connection.hpp"

namespace zav::db {
class Session;
}

namespace zav::schema {

// Creates a new consolidated database (dialect 1, Windows-1252) at the base layout, version
// 1.00, with the rows it comes with: control row, states and municipalities, code lists and
// the application entry of the access control. The release ladder brings it up to date.
// A failure removes the half-made file.
db::Connection createBaseDatabase(const db::ConnectParams& params);

// Loads TB_UF and TB_MUN from the compiled-in table of states and municipalities.
void loadStatesAndMunicipalities(db::Session& session);

} // namespace zav::schema
