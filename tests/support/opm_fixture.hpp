#pragma once
// A small consolidated month of materials (OPM) paid in approved AIHs, in the history tables of
// the concluded month 201201: one municipal manager, two hospitals, three suppliers (one with a
// name longer than any column), lines with and without contract, of FAEC and MAC financing, with
// invoices. Shared by the windows' and the command line's tests of the material reports.
#include "db/session.hpp"

#include <string>

namespace zav::test::opm {

inline const std::string kGestor = "M355030000";
inline const std::string kCmpt = "201201";
inline const std::string kCnes1 = "2077485", kCnes2 = "2077396";
inline const std::string kAih1 = "3512100010001";  // the first AIH (hospital 1, supplier A)
// The suppliers' documents and names.
inline const std::string kFornA = "12345678000195", kFornB = "98765432000110", kFornC = "11222333000181";
inline const std::string kNomeA = "FORNECEDOR ALFA DE MATERIAIS";
inline const std::string kNomeC = "DISTRIBUIDORA DE ÓRTESES, PRÓTESES E MATERIAIS CIRÚRGICOS SA";

// The month (TB_PR), the manager and the first hospital, as a fresh database lacks them.
void cadastro(db::Session& s);
// The second hospital, the descriptions, suppliers, AIHs and their material lines.
void fill(db::Session& s);

} // namespace zav::test::opm
