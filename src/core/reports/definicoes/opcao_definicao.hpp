#pragma once
// How a report of a stored-definition family learns its definition: the option "definicao" (the
// window's chosen definition, `--definicao "TITLE"` on the command line) names it, and the run
// reads it, checked, before its statement is made.
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/report_definition.hpp"
#include "reports/framework/report_run.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zav::reports::definicoes {

inline constexpr const char* kOpcaoDefinicao = "definicao";

// The option a family's report declares.
ReportOption opcaoDefinicao();

// The items of the definition the run's option names, its title then the run's printed title;
// nothing when the option is not given. ErroDefinicao when the family has no definition of that
// title, or its stored text does not pass the checks ("definição inválida: ...").
std::optional<std::vector<std::string>> itensDaExecucao(Familia f, RunContext& ctx);

} // namespace zav::reports::definicoes
