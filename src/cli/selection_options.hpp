#pragma once
// --gestor, --mun and --cnes of the commands that read one selection of the report windows'
// lists over the months loaded (painel, indicadores, alertas): the same nesting rules and the
// same refusals for each.
#include "cli_context.hpp"

#include <optional>
#include <string>

namespace zav::reports {
class TDMFiltroRelatorio;
}

namespace zav::cli {

struct SelectionOptions {
    std::optional<std::string> gestor;
    std::optional<std::string> mun;
    std::optional<std::string> cnes;

    // Takes the three options out of the command's arguments.
    static SelectionOptions take(Context& ctx);
    // Before log-on: a municipality only under a manager, a hospital only under a municipality.
    void checkNesting() const;
    // Chooses them in the lists (whose month is already set): a manager, municipality or
    // hospital the windows would not offer under the earlier choices is refused (exit 2).
    void choose(reports::TDMFiltroRelatorio& selecao) const;
};

// --out of a command that writes a spreadsheet (.xlsx, .csv) or a PDF: refused (exit 2) when
// missing or of another kind. Answers whether it is a PDF.
bool pdfOrSpreadsheetOut(const std::optional<std::string>& out);

// Sets the lists on the most recent month loaded. With none loaded nothing can be written: an
// older file under the name of `out` is removed and the command refused (exit 2).
void chooseLatestMonth(reports::TDMFiltroRelatorio& selecao, const std::string& out);

} // namespace zav::cli
