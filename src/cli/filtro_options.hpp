#pragma once
#include "reports/framework/advanced_filter.hpp"

#include <iosfwd>
#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::cli {

// The code lists the filter window offers for a competência: the four lookup boxes and the
// exit and rejection reasons valid in that month.
struct ListasDoFiltro {
    reports::ListasCodigos codigos;
    std::vector<reports::CodeItem> motivosSaida, motivosRejeicao;
};
ListasDoFiltro carregaListasDoFiltro(db::Session& session, const std::string& cmpt);

// The advanced filter's form from "CAMPO=VALOR" options (the names of the filter window's
// fields). A list field takes what the window offers: a fixed list the position or the text of
// an entry, a code list the code of one of its rows (kept with its description). An unknown
// field, a malformed pair or a value the window does not offer is a usage failure (exit 2);
// the typed fields are checked afterwards by the filter's own validation.
reports::AdvancedFilterForm filtroDasOpcoes(const std::vector<std::string>& pairs, const ListasDoFiltro& listas);
// The field names accepted, for the error messages.
std::string camposDoFiltro();
// Every field with the values it accepts, one field a line ("filtros").
void listaCamposDoFiltro(std::ostream& out, const ListasDoFiltro& listas);

} // namespace zav::cli
