// filtros: the fields of the advanced filter (--filtro CAMPO=VALOR of "report") and the values
// each accepts, the code lists as the filter window offers them for a competência.
#include "commands.hpp"
#include "filtro_options.hpp"
#include "logon.hpp"

#include "db/session.hpp"
#include "reports/framework/filter_model.hpp"

#include <iostream>

namespace zav::cli {

int cmdFiltros(Context& ctx) {
    auto cmpt = ctx.option("--cmpt");
    ctx.expectNoMore();
    if (cmpt && (cmpt->size() != 6 || cmpt->find_first_not_of("0123456789") != std::string::npos))
        throw Failure{"Informe a competência com --cmpt AAAAMM.", 2};
    Logon logon = logOn(ctx);
    db::Session session(ctx.connectParams());
    if (!cmpt) {
        // The reasons of the competência the report windows start on: the most recent processed.
        reports::TDMFiltroRelatorio selecao(session);
        selecao.PreparaFiltro(reports::FilterWindow::Report, {});
        cmpt = selecao.RelCMPT();
    }
    if (!cmpt->empty()) std::cout << "Competência: " << *cmpt << '\n';
    listaCamposDoFiltro(std::cout, carregaListasDoFiltro(session, *cmpt));
    session.commit();
    return 0;
}

} // namespace zav::cli
