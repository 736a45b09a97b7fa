#pragma once
// A small concluded month (201201, history tables) with known approved values: a municipal and a
// state manager holding the same CNES in different municipalities, a hospital registered twice
// (an old row ending before the month and the month's row), value lines of all six printed
// classes and of one other, a value line and AIHs of a hospital not registered for its manager,
// approved and rejected AIHs with procedure lines of every complexity column and one without,
// and a value line of the next month that must never count. Shared by the report tests, the
// command line's tests and the windows' pictures.
#include "db/session.hpp"

#include <string>

namespace zav::test::approved {

inline const std::string kMunicipal = "M355030000";  // SMS SAO PAULO
inline const std::string kEstadual = "E350000000";   // SES SAO PAULO
inline const std::string kCmpt = "201201";
inline const std::string kCnesComum = "2000001";     // both managers, in 355030 and 350950
inline const std::string kCnesDois = "2000002";      // the municipal manager's, registered twice
inline const std::string kCnesSemCadastro = "2999999";

void fill(db::Session& s);

} // namespace zav::test::approved
