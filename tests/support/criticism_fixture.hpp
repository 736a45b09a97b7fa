#pragma once
// A small consolidated month with known criticism findings (history tables of 201201, a
// concluded month): two managers, three hospitals, ten rejected AIHs over three lots, errors
// with and without a description valid in the month, and two warnings. Shared by the report
// tests and the report windows' tests.
#include "db/session.hpp"

#include <string>

namespace zav::test::criticism {

inline const std::string kSP = "M355030000";  // municipal manager of São Paulo
inline const std::string kRJ = "M330455000";  // municipal manager of Rio de Janeiro
inline const std::string kCmpt = "201201";

void fill(db::Session& s);
std::string numAih(int seq);

} // namespace zav::test::criticism
