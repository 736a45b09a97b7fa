#pragma once
// Presented, programmed and approved amounts of a small month (201111, history tables) on top of
// the approved-values month (support/approved_fixture, which it fills first). Three managers:
// the municipal one programs by specialty (a ceiling of the month, one that starts after it, a
// hospital with approved values but no ceiling, prévia values without a ceiling left out); the
// state one programs whole hospitals (its specialties' prévia values go into the hospital's
// ceiling of their class, an expired ceiling never counts); a third one has no ceiling at all
// (its prévia values print with nothing programmed). AIHs of complexity 00, 01, 02 and 03,
// approved and rejected, a hospital with prévia values but no approved AIH. The open month
// 201202 (not concluded) holds one AIH of the municipal manager in the current tables.
#include "db/session.hpp"

#include <string>

namespace zav::test::teto {

inline const std::string kCmpt = "201111";
inline const std::string kAberta = "201202";
inline const std::string kSemTeto = "M350950000";  // SMS CAMPINAS, no ceiling
inline const std::string kCnesTres = "2000003";     // its hospital with approved AIHs
inline const std::string kCnesQuatro = "2000004";   // its hospital with prévia values only

void fill(db::Session& s);

} // namespace zav::test::teto
