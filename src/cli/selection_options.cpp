#include "selection_options.hpp"

#include "reports/framework/filter_model.hpp"

namespace zav::cli {

SelectionOptions SelectionOptions::take(Context& ctx) {
    SelectionOptions s;
    s.gestor = ctx.option("--gestor");
    s.mun = ctx.option("--mun");
    s.cnes = ctx.option("--cnes");
    return s;
}

void SelectionOptions::checkNesting() const {
    if ((mun || cnes) && !gestor) throw Failure{"Município e estabelecimento só valem com --gestor.", 2};
    if (cnes && !mun) throw Failure{"O estabelecimento só vale com --mun.", 2};
}

void SelectionOptions::choose(reports::TDMFiltroRelatorio& selecao) const {
    if (gestor && !selecao.escolhe(reports::FilterList::Gestor, *gestor)) throw Failure{"Gestor não encontrado: " + *gestor, 2};
    if (mun && !selecao.escolhe(reports::FilterList::Municipio, *mun))
        throw Failure{"O município " + *mun + " não é do gestor " + *gestor + ".", 2};
    if (cnes && !selecao.escolhe(reports::FilterList::Hospital, *cnes))
        throw Failure{"O estabelecimento " + *cnes + " não é do gestor " + *gestor + " no município " + *mun + ".", 2};
}

} // namespace zav::cli
