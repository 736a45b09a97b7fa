#pragma once
// Gross production of a small month (201112, history tables) on top of the approved-values month
// (support/approved_fixture, which it fills first): executors of every kind (CPF, CNS, CNPJ, the
// hospital's own CNES, another hospital's CNES, an unlisted kind), values with and without
// contract, two value classes of one line summed, a FAEC line, a hospital whose month's name is
// its old registration, a hospital not registered for its manager, and the state manager holding
// the same CNES; the month is concluded. The approved month's own value lines (201201) must never
// show.
#include "db/session.hpp"

#include <string>

namespace zav::test::producao {

inline const std::string kCmpt = "201112";
inline const std::string kCpf = "12345678901";
inline const std::string kCns = "700000000000001";
inline const std::string kCnesProprio = "000000002000001";   // the municipal hospital's own CNES
inline const std::string kCnesTerceiro = "000000002000002";  // another hospital's CNES
inline const std::string kOutroTipo = "99";                   // kind 4: no kind line

void fill(db::Session& s);

} // namespace zav::test::producao
