#pragma once
// "Procedimento x Órtese e Prótese" (LAIH66): each approved AIH with its principal procedure and
// its invoiced materials (group 07, subgroup 02), a page per manager, competência, complexity,
// financing, FAEC type, state, municipality and hospital.
#include "reports/framework/report_definition.hpp"

#include <string>

namespace zav::reports::laih66 {

ReportDefinition definicao();

// How the report shows its codes.
// CNES as NNN.NNN-N without leading zeros ("0001234" -> "123-4"); "* ERRO *" when nothing is left.
std::string cnesImpresso(const std::string& cnes);
// AIH number with "-" before its check digit, without leading zeros.
std::string aihImpressa(const std::string& aih);
// Supplier's CNPJ as NN.NNN.NNN/NNNN-NN, zeros kept.
std::string cnpjImpresso(const std::string& doc);
// "Valor / Nota Fiscal": the value with two decimals and no thousands, the invoice without its
// leading zeros.
std::string valorENota(double valor, const std::string& nota);

} // namespace zav::reports::laih66
