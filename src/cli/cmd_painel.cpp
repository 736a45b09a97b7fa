// painel: the monthly panel's charts for unattended bulletins, as a PDF page or a PNG image.
#include "commands.hpp"
#include "gui_application.hpp"
#include "logon.hpp"
#include "selection_options.hpp"

#include "db/session.hpp"
#include "painel/painel.hpp"
#include "render/painel_charts.hpp"
#include "reports/framework/filter_model.hpp"
#include "shell/menu_functions.hpp"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

int cmdPainel(Context& ctx) {
    const SelectionOptions escolha = SelectionOptions::take(ctx);
    const auto out = ctx.option("--out");
    ctx.expectNoMore();
    if (!out) throw Failure{"Informe o arquivo de saída com --out (.pdf ou .png).", 2};
    std::string ext = fs::path(*out).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".pdf" && ext != ".png") throw Failure{"Formato de saída desconhecido: " + *out + " (use .pdf ou .png)", 2};
    escolha.checkNesting();

    Logon logon = logOnCompatible(ctx, shell::menu::kPainel);
    db::Session session(ctx.connectParams());
    // The choices go through the lists and the cascade of the report windows, on the most
    // recent month: a manager, municipality or hospital they would not offer is refused.
    reports::TDMFiltroRelatorio selecao(session);
    selecao.PreparaFiltro(reports::FilterWindow::Report, {});
    chooseLatestMonth(selecao, *out);
    escolha.choose(selecao);

    const painel::Painel p = painel::lePainel(session, selecao.selection());
    ensureGuiApplication(true);
    const QString file = QString::fromStdString(*out);
    if (ext == ".pdf") render::gravaPainelPdf(p, file);
    else render::gravaPng(render::imagemPainel(p), file);
    std::cout << "Painel: " << p.meses.size() << (p.meses.size() == 1 ? " mês" : " meses") << " ("
              << painel::mesAno(p.meses.front().cmpt) << " a " << painel::mesAno(p.ultimo()) << ") em " << *out << '\n';
    return 0;
}

} // namespace zav::cli
