#pragma once
// Six concluded months (201201 to 201206) of a state and a municipal manager whose hospitals share
// CNES 2000001, with audit cases planted in 201206 and near misses beside each one. Background:
// big, steady hospitals whose patients have no CNS nor document and all share the same dates
// (blanks must never pair), so only what is planted can alert.
//
// Planted in 201206 (the AIH numbers name the cases):
//   overlaps, more than one day:  same hospital (..0101/..0102), two hospitals of one manager
//     (..0201/..0202), two managers (..0301/..0302), by document and birth date against an
//     admission of 201205 (..0401/..0402), exactly two days (..0501/..0502);
//   overlap near misses: touching stays, a one-day overlap, one document with two birth dates,
//     two different CNS with one document, CNS of zeros, a long stay presented in two months
//     under one AIH number;
//   duplicated AIH numbers: two managers in 201206 (..0901), two managers in 201204 and 201206
//     (..0902), twice by one manager in 201206 with other dates (..0903); near miss: twice by
//     one manager with the same contents (..0904);
//   long stay: 13 days of a procedure whose median over 250 admissions is 4 (..1001); near
//     misses: 12 days (exactly 3 times), 60 days of a procedure of 29 admissions;
//   jumps: value per admission of hospital E/2000004 from 200,00 to 600,00 (35 admissions a
//     month), 40 admissions of procedure 0304040040 at M/2000005 that had none; near miss:
//     hospital E/2000002's value per admission jumps with fewer than 30 admissions.
#include "db/session.hpp"

#include <string>
#include <vector>

namespace zav::test::alertas {

inline const std::string kEstadual = "E355030000";
inline const std::string kMunicipal = "M355030000";
inline const std::string kMun = "355030";
inline const std::string kMes = "201206";

// The AIH number of a planted case: "35120000" + the case's five digits.
inline std::string aih(const char* caso) { return std::string("35120000") + caso; }

// One expected alert: its kind (as alertas::nomeDoTipo names it), hospital and the AIH numbers
// that make it, in any order.
struct Esperado {
    const char* tipo;
    std::string gestor, cnes;
    std::vector<std::string> aihs;
};

// Every alert of 201206 for all managers.
const std::vector<Esperado>& esperados();

// Fills a consolidated database at the current schema (empty of months).
void planta(db::Session& s);

} // namespace zav::test::alertas
