// alertas: the audit alerts of a month, with the admissions behind each, as a spreadsheet or PDF.
#include "commands.hpp"
#include "gui_application.hpp"
#include "logon.hpp"
#include "selection_options.hpp"

#include "alertas/alertas.hpp"
#include "db/session.hpp"
#include "export/spreadsheet_writer.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/prepared_report.hpp"
#include "render/report_painter.hpp"
#include "shell/format.hpp"
#include "shell/menu_functions.hpp"

#include <charconv>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {

// --k: a number above 1 ("3", "2.5" or "2,5").
double leK(std::string texto) {
    for (auto& c : texto)
        if (c == ',') c = '.';
    double k = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), k);
    if (r.ec != std::errc() || r.ptr != texto.data() + texto.size() || !(k > 1) || k > 1000)
        throw Failure{"--k aceita um número maior que 1 (por exemplo 3 ou 2,5).", 2};
    return k;
}

} // namespace

std::string alertasUsage() {
    return "  alertas [--gestor COD] [--mun COD] [--cnes COD] --cmpt AAAAMM [--k K] --out ARQUIVO(.xlsx|.csv|.pdf)\n"
           "        alertas de auditoria da competência, cada um com as internações que o formam (AIH, hospital,\n"
           "        iniciais do paciente, datas, procedimento, valor): o mesmo paciente em internações que se\n"
           "        sobrepõem por mais de um dia; a mesma AIH apresentada por dois gestores, ou duas vezes no mês\n"
           "        com conteúdo diferente; permanência maior que K vezes a mediana do procedimento (K padrão 3,\n"
           "        mediana de ao menos 30 internações); valor por internação ou quantidade de um procedimento\n"
           "        do hospital acima do seu histórico; .xlsx e .csv trazem uma linha por internação de cada alerta\n";
}

int cmdAlertas(Context& ctx) {
    const SelectionOptions escolha = SelectionOptions::take(ctx);
    const auto cmpt = ctx.option("--cmpt");
    const auto k = ctx.option("--k");
    const auto out = ctx.option("--out");
    ctx.expectNoMore();
    const bool pdf = pdfOrSpreadsheetOut(out);
    // The context refuses a --cmpt that is no AAAAMM month.
    if (!cmpt) throw Failure{"Informe a competência com --cmpt AAAAMM.", 2};
    alertas::Opcoes opcoes;
    if (k) opcoes.k = leK(*k);
    escolha.checkNesting();

    Logon logon = logOnCompatible(ctx, shell::menu::kPainel);
    db::Session session(ctx.connectParams());
    // The choices go through the lists and the cascade of the report windows in the month: a
    // manager, municipality or hospital they would not offer is refused.
    reports::TDMFiltroRelatorio selecao(session);
    selecao.PreparaFiltro(reports::FilterWindow::Report, {});
    if (!selecao.setRelCMPT(*cmpt)) {
        removeOlderOutput(*out);  // nothing to write: no older file stays under that name
        throw Failure{"Competência não processada: " + *cmpt, 2};
    }
    escolha.choose(selecao);

    const alertas::Resultado r = alertas::leAlertas(session, selecao.selection(), opcoes);
    if (pdf) {
        ensureGuiApplication();
        render::writePdf(alertas::relatorio(r), QString::fromStdString(*out));
    } else {
        exporting::writeSpreadsheet(*alertas::tabela(r), *out);
    }
    std::size_t linhas = 0;
    for (const auto& a : r.alertas) linhas += a.internacoes.size();
    std::cout << "Alertas: " << r.alertas.size() << (r.alertas.size() == 1 ? " alerta" : " alertas") << " ("
              << linhas << (linhas == 1 ? " internação" : " internações") << ") em " << *out << '\n';
    if (r.semDatas > 0)
        std::cout << shell::fmt::integer(r.semDatas) << " internações do mês sem datas válidas não foram avaliadas\n";
    return 0;
}

} // namespace zav::cli
