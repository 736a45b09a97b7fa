#pragma once
// Runs report definitions (report_definition.hpp) and checks what the front ends gathered for
// them.
#include "reports/framework/report_definition.hpp"
#include "reports/framework/report_run.hpp"

#include <cstdint>
#include <string>

namespace zav::reports {

// The run: the prepared report, or the catalogue's answer for an empty result. Raises zav::Error
// "Relatório cancelado." when the progress is cancelled.
RunResult runReport(const ReportDefinition& def, RunContext& ctx);

// The statement a run would read, fetched to the end with every column read and nothing printed:
// what a benchmark compares the report's preparation with. The rows fetched; -1 for a report whose
// run is its own. The caller runs the definition's beforeRun first (what it writes for the
// statement counts with the statement); its afterRun runs here once the statement is read.
std::int64_t runStatementOnly(const ReportDefinition& def, RunContext& ctx);

// A statement of the report's own made ready for a run as its main one is: the advanced filter's
// predicate in place of {FILTRO}, the history tables the catalogue names when the run reads them
// (what a beforeRun that fills a work table from the month's tables runs).
std::string statementForRun(const ReportDefinition& def, RunContext& ctx, const std::string& sql);

// The level of the grouping buttons' reports: establishment when a hospital is chosen or its
// button is on, else municipality when one is chosen or its button is on, else manager.
Nivel levelBySelection(const Selection& sel);

// The level a definition runs at for a selection.
Nivel levelOf(const ReportDefinition& def, const Selection& sel);

// The first problem with the option values gathered for a report, as one line; empty when they
// are fine (unknown keys, a text longer than its box, an option without the one it requires, two
// options that exclude each other, an option given with the advanced filter it excludes).
std::string checkOptions(const ReportDefinition& def, const OptionValues& values, bool filterActive);

// The options gathered by a front end: each key it knows and the value it had.
bool offersOption(const ReportDefinition& def, const std::string& key);

} // namespace zav::reports
