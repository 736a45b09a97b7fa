/*
 * Reads --gestor, --mun and --cnes out of the command's arguments, checks their nesting before
 * log-on, and later chooses them in the report filter lists. The choice runs in the order manager,
 * municipality, hospital, so each choice narrows the list the next one is sought in. The expected
 * order of calls is take, then checkNesting, then log-on and setting the month, then choose. The
 * same file checks the kind of --out and sets the lists on the latest loaded month.
 */
#include "selection_options.hpp"

#include "commands.hpp"

#include "export/spreadsheet_writer.hpp"
#include "reports/framework/filter_model.hpp"

#include <cctype>
#include <filesystem>

namespace zav::cli {

SelectionOptions SelectionOptions::take(Context& ctx) {
    SelectionOptions s;
    s.gestor = ctx.option("--gestor");
    s.mun = ctx.option("--mun");
    s.cnes = ctx.option("--cnes");
    return s;
}

void SelectionOptions::checkNesting() const {
    // A lone --cnes fails this first test, with the manager message. Only --gestor with --cnes but
    // no --mun reaches the second test.
    if ((mun || cnes) && !gestor) throw Failure{"Município e estabelecimento só valem com --gestor.", 2};
    if (cnes && !mun) throw Failure{"O estabelecimento só vale com --mun.", 2};
}

void SelectionOptions::choose(reports::TDMFiltroRelatorio& selecao) const {
    // The messages below dereference gestor and mun. They rely on checkNesting having passed,
    // which guarantees both are set whenever mun or cnes is.
    if (gestor && !selecao.escolhe(reports::FilterList::Gestor, *gestor)) throw Failure{"Gestor não encontrado: " + *gestor, 2};
    if (mun && !selecao.escolhe(reports::FilterList::Municipio, *mun))
        throw Failure{"O município " + *mun + " não é do gestor " + *gestor + ".", 2};
    if (cnes && !selecao.escolhe(reports::FilterList::Hospital, *cnes))
        throw Failure{"O estabelecimento " + *cnes + " não é do gestor " + *gestor + " no município " + *mun + ".", 2};
}

bool pdfOrSpreadsheetOut(const std::optional<std::string>& out) {
    if (!out) throw Failure{"Informe o arquivo de saída com --out (.xlsx, .csv ou .pdf).", 2};
    std::string ext = std::filesystem::path(*out).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension is compared in lower case, so "SAIDA.PDF" counts as a PDF. A name without an
    // extension is refused unless isSpreadsheetFile accepts it.
    if (ext != ".pdf" && !exporting::isSpreadsheetFile(*out))
        throw Failure{"Formato de saída desconhecido: " + *out + " (use .xlsx, .csv ou .pdf)", 2};
    return ext == ".pdf";
}

void chooseLatestMonth(reports::TDMFiltroRelatorio& selecao, const std::string& out) {
    if (selecao.clntCMPT().rowCount() == 0) {
        removeOlderOutput(out);  // nothing to show: no older file stays under that name
        throw Failure{"Nenhuma competência processada.", 2};
    }
    selecao.setRelCMPT(selecao.clntCMPT().row(1).PR_CMPT);
}

} // namespace zav::cli
