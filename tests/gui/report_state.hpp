#pragma once
// What the report windows share in the desktop program — the selection lists' model, the
// advanced filter in force and its window's model, the type-ahead search — made over a test's
// session, and the environment a report window opens with.
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/relatorio_window.hpp"

#include <string>

namespace zav::test {

class ReportState {
public:
    explicit ReportState(db::Session& s) : session(s), filtro(s), filtroAv(s, ativo) {}

    // The windows' environment with `cmptAberta` as the month the current tables hold.
    app::AmbienteRelatorios ambiente(const std::string& cmptAberta = "201202") {
        app::AmbienteRelatorios a;
        a.session = &session;
        a.filtro = &filtro;
        a.filtroAv = &filtroAv;
        a.filtroAtivo = &ativo;
        a.busca = &busca;
        a.cmptAberta = cmptAberta;
        a.versao = " Versão 4.50";
        return a;
    }

    db::Session& session;
    reports::TDMFiltroRelatorio filtro;
    reports::AdvancedFilter ativo;
    reports::TDMFiltroAv filtroAv;
    reports::TypeAheadSearch busca;
};

} // namespace zav::test
