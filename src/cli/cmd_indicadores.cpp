// indicadores: the figures of every loaded month per manager, municipality and hospital of the
// selection, beside their references and marks, as a spreadsheet (.xlsx, .csv) or pages (.pdf).
#include "commands.hpp"
#include "gui_application.hpp"
#include "logon.hpp"
#include "selection_options.hpp"

#include "db/session.hpp"
#include "export/spreadsheet_writer.hpp"
#include "indicadores/indicadores.hpp"
#include "indicadores/saida.hpp"
#include "painel/painel.hpp"
#include "render/report_painter.hpp"
#include "reports/framework/filter_model.hpp"
#include "shell/menu_functions.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {

// "2.5" or "2,5", above zero.
double desviosDe(const std::string& texto) {
    // Works on a copy so that a decimal comma can become the point that from_chars reads: "2,5"
    // turns into "2.5" and parses to 2.5.
    std::string t = texto;
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be read, so "2,5x" stops at the x and is refused. Empty text, an
    // out-of-range value, infinity or NaN, zero and negative values are refused too, each with
    // exit code 2.
    if (t.empty() || ec != std::errc() || fim != t.data() + t.size() || !std::isfinite(v) || v <= 0)
        throw Failure{"--desvios pede um número maior que zero (por exemplo 3 ou 2,5): " + texto, 2};
    return v;
}

// Reads the admissions minimum as a whole number with no comma handling: "10" gives 10, "1.5"
// stops at the point and is refused, and "-1" is refused as negative.
std::int64_t minimoDe(const std::string& texto) {
    std::int64_t v = 0;
    const auto [fim, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (texto.empty() || ec != std::errc() || fim != texto.data() + texto.size() || v < 0)
        throw Failure{"--minimo pede um número inteiro de internações, zero ou mais: " + texto, 2};
    return v;
}

} // namespace

int cmdIndicadores(Context& ctx) {
    const SelectionOptions escolha = SelectionOptions::take(ctx);
    const auto desvios = ctx.option("--desvios");
    const auto minimo = ctx.option("--minimo");
    const auto out = ctx.option("--out");
    // Every option is taken before this check, so any leftover argument is refused before the
    // log-on and the database connection.
    ctx.expectNoMore();
    const bool pdf = pdfOrSpreadsheetOut(out);
    escolha.checkNesting();
    // Whichever of --desvios and --minimo is absent keeps the default that Regra itself holds.
    indicadores::Regra regra;
    if (desvios) regra.desvios = desviosDe(*desvios);
    if (minimo) regra.minimoInternacoes = minimoDe(*minimo);

    Logon logon = logOnCompatible(ctx, shell::menu::kPainel);
    db::Session session(ctx.connectParams());
    // The choices go through the lists and the cascade of the report windows, on the most
    // recent month: a manager, municipality or hospital they would not offer is refused.
    reports::TDMFiltroRelatorio selecao(session);
    selecao.PreparaFiltro(reports::FilterWindow::Report, {});
    chooseLatestMonth(selecao, *out);
    escolha.choose(selecao);

    // The figures are read for the selection the cascade accepted, so only a manager, municipality
    // or hospital the lists offer reaches this point.
    const indicadores::Indicadores ind = indicadores::leIndicadores(session, selecao.selection(), regra);
    const reports::PreparedReport rep = indicadores::relatorio(ind);
    std::string escrito;
    if (pdf) {
        ensureGuiApplication();
        render::writePdf(rep, QString::fromStdString(*out));
        // A PDF reports its page count; a spreadsheet reports its data rows instead.
        escrito = std::to_string(rep.pages.size()) + (rep.pages.size() == 1 ? " página" : " páginas");
    } else {
        exporting::writeSpreadsheet(*rep.data, *out);
        const std::size_t linhas = rep.data->rowCount();
        escrito = std::to_string(linhas) + (linhas == 1 ? " linha" : " linhas");
    }
    // Out of range counts the figures marked above plus those marked below.
    std::cout << "Indicadores: " << ind.meses.size() << (ind.meses.size() == 1 ? " mês" : " meses") << " ("
              << painel::mesAno(ind.meses.front()) << " a " << painel::mesAno(ind.meses.back()) << "), "
              << ind.marcadas(indicadores::Marca::Acima) + ind.marcadas(indicadores::Marca::Abaixo)
              << " fora da faixa; " << escrito << " em " << *out << '\n';
    return 0;
}

} // namespace zav::cli
