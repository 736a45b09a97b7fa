#pragma once
// A consolidated database like a real one, made once per test program run: a state and a
// municipal manager whose hospitals share CNES numbers (the state manager's odd hospitals lie in
// another municipality) and whose AIHs share numbers, three months loaded through the real import
// of generated DTS archives. Report tests read it and must not write into it.
#include <string>
#include <vector>

namespace zav::test::months {

inline const std::string kEstadual = "E355030000";
inline const std::string kMunicipal = "M355030000";
inline const std::string kMun = "355030";      // both managers' hospitals
inline const std::string kOutroMun = "350950"; // the state manager's odd hospitals only
inline const std::vector<std::string> kMeses = {"201201", "201202", "201203"};
// The open month of the runs: none is loaded, so every loaded month reads the history tables.
inline const std::string kAberta = "201204";

// The database file, made on the first call.
const std::string& database();

} // namespace zav::test::months
