#pragma once
// A report run on the months database (months_fixture.hpp) for one of its selections, as the
// report window runs it: the selection's lists chosen, the loaded months read from the history
// tables (the open month is none of them).
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"

#include <string>

namespace zav::test::months {

inline reports::RunResult executa(db::Session& s, const std::string& code, const Selecao& sel,
                                  const std::string& cmpt, const reports::OptionValues& opcoes = {}) {
    reports::Selection sl;
    sl.cmpt = cmpt;
    if (!sel.gestor.empty()) sl.gestor = {sel.gestor, true};
    if (!sel.mun.empty()) sl.municipio = {sel.mun, true};
    if (!sel.cnes.empty()) sl.hospital = {sel.cnes, true};
    reports::RunContext ctx{s};
    ctx.selection = sl;
    ctx.cmptAberta = kAberta;
    ctx.caption = code;
    ctx.options = opcoes;
    return reports::runReport(code, ctx);
}

} // namespace zav::test::months
