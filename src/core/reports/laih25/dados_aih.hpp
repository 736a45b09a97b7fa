#pragma once
// "Dados da AIH (Configurável)" (LAIH25A): every admission of the selection as its number and the
// chosen fields, "caption : value", flowed into lines of 132 characters; the value totals by
// CNES, municipality and manager when the admission's value is among the fields.
#include "reports/framework/report_definition.hpp"
#include "reports/laih25/campos.hpp"

#include <string>
#include <vector>

namespace zav::reports::laih25 {

inline constexpr const char* kCodigo = "LAIH25A";

// The fields of a caption list, in its order; zav::Error "definição inválida: ..." naming the
// first caption outside the catalogue.
std::vector<const Campo*> camposDe(const std::vector<std::string>& legendas);

// The admission statement for the chosen fields: the catalogue's columns of the fields and the
// keys the report groups by, the value of each admission (the sum of its procedure lines) when
// it is chosen, the advanced filter's predicate in force. Over the current tables.
std::string consulta(const std::vector<const Campo*>& campos, const AdvancedFilter& filtro);

// The report for a list of captions: statement, groups, detail and totals.
void monta(ReportDefinition& d, const std::vector<const Campo*>& campos, const AdvancedFilter& filtro);

// The registered report: the stored definition named by the option "definicao" (every field of
// the catalogue in its order when none is named).
ReportDefinition definicao();

} // namespace zav::reports::laih25
