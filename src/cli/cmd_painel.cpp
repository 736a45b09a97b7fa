// painel: the monthly panel's charts for unattended bulletins, as a PDF page or a PNG image.
#include "commands.hpp"
#include "gui_application.hpp"
#include "logon.hpp"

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
    const auto gestor = ctx.option("--gestor");
    const auto mun = ctx.option("--mun");
    const auto cnes = ctx.option("--cnes");
    const auto out = ctx.option("--out");
    ctx.expectNoMore();
    if (!out) throw Failure{"Informe o arquivo de saída com --out (.pdf ou .png).", 2};
    std::string ext = fs::path(*out).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".pdf" && ext != ".png") throw Failure{"Formato de saída desconhecido: " + *out + " (use .pdf ou .png)", 2};
    if ((mun || cnes) && !gestor) throw Failure{"Município e estabelecimento só valem com --gestor.", 2};
    if (cnes && !mun) throw Failure{"O estabelecimento só vale com --mun.", 2};

    Logon logon = logOnCompatible(ctx, shell::menu::kPainel);
    db::Session session(ctx.connectParams());
    // The choices go through the lists and the cascade of the report windows, on the most
    // recent month: a manager, municipality or hospital they would not offer is refused.
    reports::TDMFiltroRelatorio selecao(session);
    selecao.PreparaFiltro(reports::FilterWindow::Report, {});
    if (selecao.clntCMPT().rowCount() == 0) {
        removeOlderOutput(*out);  // nothing to draw: no older panel stays under that name
        throw Failure{"Nenhuma competência processada.", 2};
    }
    const std::string ultimo = selecao.clntCMPT().row(1).PR_CMPT;
    selecao.setRelCMPT(ultimo);
    if (gestor && !selecao.escolhe(reports::FilterList::Gestor, *gestor)) throw Failure{"Gestor não encontrado: " + *gestor, 2};
    if (mun && !selecao.escolhe(reports::FilterList::Municipio, *mun))
        throw Failure{"O município " + *mun + " não é do gestor " + *gestor + ".", 2};
    if (cnes && !selecao.escolhe(reports::FilterList::Hospital, *cnes))
        throw Failure{"O estabelecimento " + *cnes + " não é do gestor " + *gestor + " no município " + *mun + ".", 2};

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
