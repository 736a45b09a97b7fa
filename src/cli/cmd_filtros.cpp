// filtros: the fields of the advanced filter (--filtro CAMPO=VALOR of "report") and the values
// each accepts, the code lists as the filter window offers them for a competência.
#include "commands.hpp"
#include "filtro_options.hpp"
#include "logon.hpp"

#include "db/session.hpp"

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
        // The reasons of the most recent processed competência, as the windows start on it.
        auto rs = session.query("select first 1 PR_CMPT from TB_PR where PR_SITUACAO = '1' order by PR_CMPT desc");
        cmpt = rs.next() ? rs.text(0) : std::string();
        rs.close();
    }
    if (!cmpt->empty()) std::cout << "Competência: " << *cmpt << '\n';
    listaCamposDoFiltro(std::cout, carregaListasDoFiltro(session, *cmpt));
    session.commit();
    return 0;
}

} // namespace zav::cli
