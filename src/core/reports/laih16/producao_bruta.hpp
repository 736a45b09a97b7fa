#pragma once
// "Valores Brutos de Produção" (LAIH16): the approved values of a month by executor (the creditor
// of the value: a person by CPF or CNS, a company by CNPJ, an establishment by CNES) and, under
// each executor, by hospital. A line per complexity, financing and FAEC type puts its amount in
// the column of its contract state ("SEM CONTRATO", "COM CONTRATO"); hospital, executor,
// municipality and manager close with their pair, and the manager's footer also splits its pair
// by kind of executor (CPF / CNS, CNPJ, third-party CNES, the hospital's own CNES).
#include "reports/framework/report_definition.hpp"

#include <string>

namespace zav::reports::laih16 {

// The manager's lines by kind of executor, in print order.
enum class Tipo { CpfCns, Cnpj, CnesTerceiros, CnesHospital, Nenhum };

// The kind line a value counts in: kinds 1 and 2 in "CPF / CNS", 3 in "CNPJ", 5 in "CNES -
// Hospital" when the document's characters 9 to 15 are the hospital's CNES, otherwise in "CNES -
// Terceiros"; any other kind in none.
Tipo tipoExecutor(const std::string& ident, const std::string& doc, const std::string& cnes);

ReportDefinition definicao();

} // namespace zav::reports::laih16
