#pragma once
// Prévia lines on the approved-values month (support/approved_fixture, which it fills first):
// amounts unlike the approved ones, so that a report reading the wrong table shows it; two
// managers holding the same CNES, a hospital registered twice, a class with no column, a form
// made only of such a class, a hospital not registered, and a line of the open month 201202
// (not concluded) kept in the current table.
#include "db/session.hpp"

namespace zav::test::previa {

inline const std::string kAberta = "201202";

void fill(db::Session& s);

} // namespace zav::test::previa
