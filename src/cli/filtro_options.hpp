#pragma once
#include "reports/framework/advanced_filter.hpp"

#include <string>
#include <vector>

namespace zav::cli {

// The advanced filter's form from "CAMPO=VALOR" options (the names of the filter window's
// fields); an unknown field or a malformed pair is a usage failure.
reports::AdvancedFilterForm filtroDasOpcoes(const std::vector<std::string>& pairs);
// The field names accepted, for the usage text and the error message.
std::string camposDoFiltro();

} // namespace zav::cli
