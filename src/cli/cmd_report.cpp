// report, reports and print-saved: reports from the command line, written as PDF, plain text,
// the saved-report file or a spreadsheet of the report's rows.
#include "commands.hpp"
#include "filtro_options.hpp"
#include "gui_application.hpp"
#include "logon.hpp"
#include "terminal_progress.hpp"

#include "db/session.hpp"
#include "export/spreadsheet_writer.hpp"
#include "render/report_painter.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/saved_report.hpp"
#include "reports/framework/text_renderer.hpp"
#include "reports/registry.hpp"
#include "release/ladder.hpp"
#include "shell/after_logon.hpp"
#include "shell/controle.hpp"
#include "shell/dates.hpp"
#include "util/files.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {

std::string extension(const std::string& file) {
    std::string e = fs::path(file).extension().string();
    for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The output forms of --out, as the messages list them.
constexpr const char* kFormasDeSaida = ".pdf, .txt, .zrel, .xlsx ou .csv";

// "--out -": the report on standard output, as text or as the CSV of its rows.
constexpr const char* kSaidaPadrao = "-";
// A report prepared in less time than this shows no progress.
constexpr std::chrono::milliseconds kMostraProgressoApos{2000};

// Writes the report in the format the file's extension names (or, on standard output, the one
// --formato names); returns what was written ("3 páginas", "120 linhas") for the closing line.
std::string writeOutput(const reports::PreparedReport& report, const std::string& out, const std::string& formato = "txt") {
    const bool toStdout = out == kSaidaPadrao;
    const std::string ext = toStdout ? "." + formato : extension(out);
    const std::size_t pages = report.pages.size();
    std::string written = std::to_string(pages) + (pages == 1 ? " página" : " páginas");
    auto requireRows = [&] {
        // A saved report keeps only its pages; a few reports have no lines of rows.
        if (!report.data)
            throw Failure{"Este relatório não tem linhas de dados para planilha (" + ext + "); use .pdf, .txt ou " +
                              reports::kSavedReportExtension + ".",
                          2};
    };
    if (toStdout) {
        if (ext == ".txt") {
            reports::renderText(report, std::cout);
        } else if (ext == ".csv") {
            requireRows();
            exporting::writeCsv(*report.data, std::cout);
            const std::size_t rows = report.data->rowCount();
            written = std::to_string(rows) + (rows == 1 ? " linha" : " linhas");
        } else {
            throw Failure{"--formato aceita txt ou csv (a saída padrão, --out -).", 2};
        }
        std::cout << std::flush;
        if (!std::cout) throw Failure{"Não foi possível escrever na saída padrão."};
    } else if (ext == ".pdf") {
        ensureGuiApplication();
        render::writePdf(report, QString::fromStdString(out));
    } else if (ext == ".txt") {
        util::writeFileAtomically(out, [&](std::ostream& o) { reports::renderText(report, o); });
    } else if (ext == reports::kSavedReportExtension) {
        reports::saveReport(report, out);
    } else if (exporting::isSpreadsheetFile(out)) {
        requireRows();
        exporting::writeSpreadsheet(*report.data, out);
        const std::size_t rows = report.data->rowCount();
        written = std::to_string(rows) + (rows == 1 ? " linha" : " linhas");
    } else {
        throw Failure{"Formato de saída desconhecido: " + out + " (use " + kFormasDeSaida + ", ou - para a saída padrão)", 2};
    }
    return written;
}

} // namespace

void removeOlderOutput(const std::string& out) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(out, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return;
    if (!fs::remove(out, ec) && ec)
        throw Failure{"Não foi possível remover o arquivo anterior " + out + ": " + ec.message()};
}

namespace {

// Where the lines about the run go: standard error when the report itself is on standard output.
std::ostream& statusStream(const std::string& out) { return out == kSaidaPadrao ? std::cerr : std::cout; }

} // namespace

int cmdReports(Context& ctx) {
    ctx.expectNoMore();
    for (const auto& e : reports::catalogue()) {
        // The saved-report entry has no report of its own: print-saved prints those files.
        const bool salvo = e.windowClass == "TQRArquivo";
        const bool built = reports::findDefinition(e.code) != nullptr || salvo;
        std::cout << e.code << '\t' << (salvo ? "disponível (print-saved)" : built ? "disponível" : "a construir") << '\t'
                  << (e.submenu.empty() ? "" : e.submenu + " / ") << e.caption << '\n';
    }
    return 0;
}

std::string reportUsage() {
    std::string u =
        "  report CODIGO --cmpt AAAAMM [--gestor COD] [--mun COD] [--cnes COD]\n"
        "         [--nivel gestor|municipio|estabelecimento] [--filtro CAMPO=VALOR ...] [opções do relatório]\n"
        "         --out ARQUIVO(.pdf|.txt|.csv|.xlsx|.zrel) | --out - [--formato txt|csv]\n"
        "        gera um relatório; sem registros mostra a mensagem do relatório e termina com o código 2;\n"
        "        .pdf e .txt são as páginas, .zrel o relatório salvo (print-saved), .csv e .xlsx as linhas de\n"
        "        dados do relatório em planilha; --out - escreve na saída padrão o texto das páginas (txt, o\n"
        "        padrão) ou as linhas em CSV (--formato csv), e a linha final vai para a saída de erro;\n"
        "        um relatório sem competência (LAIH36) não leva --cmpt e traz no cabeçalho a última processada\n";
    std::string proprias;
    for (const auto& e : reports::catalogue()) {
        const auto def = reports::findDefinition(e.code);
        if (!def || def->options.empty()) continue;
        proprias += "        " + e.code + ":\n";
        for (const auto& o : def->options) {
            std::string arg = "--" + o.key;
            if (o.kind == reports::OptionKind::Text || o.kind == reports::OptionKind::Choice) arg += " VALOR";
            if (o.kind == reports::OptionKind::List) arg += " V1,V2,...";
            proprias += "          " + arg + std::string(arg.size() < 24 ? 24 - arg.size() : 1, ' ') + o.help + "\n";
        }
    }
    if (!proprias.empty()) u += "        opções próprias dos relatórios:\n" + proprias;
    return u;
}

int cmdReport(Context& ctx) {
    const std::string code = ctx.takePositional(0, "o código do relatório (veja zavdts-cli reports)");
    const auto cmpt = ctx.option("--cmpt");
    const auto gestor = ctx.option("--gestor");
    const auto mun = ctx.option("--mun");
    const auto cnes = ctx.option("--cnes");
    const auto nivel = ctx.option("--nivel");
    const auto out = ctx.option("--out");
    const auto formato = ctx.option("--formato");
    std::vector<std::string> filtros;
    while (auto f = ctx.option("--filtro")) filtros.push_back(*f);

    const reports::CatalogueEntry* entry = reports::findReport(code);
    if (!entry) throw Failure{"Relatório desconhecido: " + code + " (veja zavdts-cli reports)", 2};
    if (entry->windowClass == "TQRArquivo")
        throw Failure{"Um relatório salvo em arquivo se imprime com zavdts-cli print-saved ARQUIVO --out ARQUIVO.", 2};
    const auto def = reports::findDefinition(entry->code);
    if (!def) throw Failure{"O relatório " + entry->code + " (" + entry->caption + ") ainda não está disponível."};

    // The report's own options, as its window offers them.
    reports::OptionValues opcoes;
    for (const auto& o : def->options) {
        if (o.kind == reports::OptionKind::Flag) opcoes.setFlag(o.key, ctx.flag("--" + o.key));
        else if (auto v = ctx.option("--" + o.key)) opcoes.set(o.key, *v);
    }
    for (const auto& a : ctx.args)
        if (looksLikeOption(a)) {
            // An option another report offers.
            const std::string key = a.substr(2);
            for (const auto& e : reports::catalogue())
                if (const auto other = reports::findDefinition(e.code); other && reports::offersOption(*other, key))
                    throw Failure{"O relatório " + entry->code + " não tem a opção " + a + " (é do " + e.code + ").", 2};
        }
    ctx.expectNoMore();

    if (!out)
        throw Failure{std::string("Informe o arquivo de saída com --out (") + kFormasDeSaida + "; - para a saída padrão).", 2};
    if (formato && *out != kSaidaPadrao) throw Failure{"--formato só vale com --out - (a saída padrão).", 2};
    if (formato && *formato != "txt" && *formato != "csv")
        throw Failure{"--formato aceita txt ou csv (a saída padrão, --out -).", 2};
    if (!filtros.empty() && !entry->offers('F'))
        throw Failure{"O relatório " + entry->code + " não usa o filtro avançado.", 2};
    if (const std::string problema = reports::checkOptions(*def, opcoes, !filtros.empty()); !problema.empty())
        throw Failure{problema, 2};
    if (nivel && !entry->offers('R'))
        throw Failure{"O relatório " + entry->code + " não tem nível: --nivel não vale para ele.", 2};
    std::optional<reports::Nivel> nivelEscolhido;
    if (nivel) {
        if (*nivel == "gestor") nivelEscolhido = reports::Nivel::Gestor;
        else if (*nivel == "municipio") nivelEscolhido = reports::Nivel::Municipio;
        else if (*nivel == "estabelecimento") nivelEscolhido = reports::Nivel::Estabelecimento;
        else throw Failure{"--nivel aceita gestor, municipio ou estabelecimento.", 2};
    }
    // A report without a competência box prints the latest processed month in its header.
    if (!entry->offers('C')) {
        if (cmpt) throw Failure{"O relatório " + entry->code + " não tem competência: --cmpt não vale para ele.", 2};
    } else if (!cmpt || cmpt->size() != 6 || cmpt->find_first_not_of("0123456789") != std::string::npos) {
        throw Failure{"Informe a competência com --cmpt AAAAMM.", 2};
    }
    // The lists the report's window offers.
    if (mun && !entry->offers('M'))
        throw Failure{"O relatório " + entry->code + " não tem a lista de municípios: --mun não vale para ele.", 2};
    if (cnes && !entry->offers('H'))
        throw Failure{"O relatório " + entry->code + " não tem a lista de estabelecimentos: --cnes não vale para ele.", 2};
    if ((mun || cnes) && !gestor) throw Failure{"Município e estabelecimento só valem com --gestor.", 2};
    if (cnes && !mun) throw Failure{"O estabelecimento só vale com --mun.", 2};

    Logon logon = logOnCompatible(ctx, entry->hint.c_str());
    db::Session session(ctx.connectParams());
    reports::RunContext rc{session};
    // The choices go through the lists and the cascade of the report's window: a manager,
    // municipality or hospital the window would not offer under the earlier choices is refused.
    reports::TDMFiltroRelatorio selecao(session);
    reports::FilterDefaults defaults;
    defaults.cmptAberta = rc.cmptAberta;
    selecao.PreparaFiltro(def->selectionWindow, defaults);
    if (cmpt && !selecao.setRelCMPT(*cmpt)) throw Failure{"Competência não processada: " + *cmpt};
    if (selecao.RelCMPT().empty()) throw Failure{"Não há competência processada.", 2};
    if (gestor && !selecao.escolhe(reports::FilterList::Gestor, *gestor))
        throw Failure{"Gestor não encontrado: " + *gestor};
    if (mun && !selecao.escolhe(reports::FilterList::Municipio, *mun))
        throw Failure{"O município " + *mun + " não é do gestor " + *gestor + ".", 2};
    if (cnes && !selecao.escolhe(reports::FilterList::Hospital, *cnes))
        throw Failure{"O estabelecimento " + *cnes + " não é do gestor " + *gestor + " no município " + *mun +
                          " na competência " + selecao.RelCMPT() + ".",
                      2};
    if (nivelEscolhido) {
        const auto& r = selecao.radios();
        const bool habilitado = *nivelEscolhido == reports::Nivel::Gestor      ? r.gestor.enabled
                                : *nivelEscolhido == reports::Nivel::Municipio ? r.municipio.enabled
                                                                               : r.estabelecimento.enabled;
        if (!habilitado) throw Failure{"--nivel " + *nivel + " não vale com a seleção escolhida.", 2};
        selecao.setNivel(*nivelEscolhido);
    }
    rc.selection = selecao.selection();
    rc.versao = " Versão " + shell::TextoVersao(release::kVersaoPrograma, release::kVersaoBeta);
    rc.codGestor = shell::codGestorAposLogon(session.transaction());
    rc.caption = entry->hint;
    rc.impressoEm = shell::agora();
    rc.options = opcoes;
    // The question a run may ask is answered by the option that stands for it (No without it).
    rc.ask = [&def, &opcoes](const std::string&, const std::string&) {
        for (const auto& o : def->options)
            if (o.answersQuestion && opcoes.flag(o.key)) return true;
        return false;
    };
    if (!filtros.empty()) {
        // The advanced filter as its window builds it: validated first, every message shown.
        const auto form = filtroDasOpcoes(filtros, carregaListasDoFiltro(session, rc.selection.cmpt));
        // The "Outros" group is shown only in the filter window of reports that have it.
        if (def->filterOrigin.empty() && (form.motRejeicao || !form.procRealizado.empty()))
            throw Failure{"proc_realizado e mot_rejeicao não valem para o " + entry->code + ".", 2};
        const auto erros =
            reports::validaFiltro(form, reports::leSituacaoCritica(session, rc.cmptAberta, rc.selection.cmpt));
        if (!erros.empty()) {
            std::string all;
            for (const auto& e : erros) all += (all.empty() ? "" : " ") + e;
            throw Failure{all, 2};
        }
        rc.filtro = reports::montaFiltro(form, rc.selection.cmpt);
    }

    // A stored definition the report refuses (a list over its limit, a title that is not there)
    // is the user's to correct, as when it is added.
    // A report that takes more than a few seconds shows, on a terminal, the rows read and the
    // pages prepared so far.
    TerminalProgress progress(TerminalProgress::outputFor(ctx.quiet), std::cerr, false, kMostraProgressoApos);
    rc.progress = &progress;
    reports::RunResult result = [&] {
        try {
            return reports::runReport(*def, rc);
        } catch (const reports::definicoes::ErroDefinicao& e) {
            throw Failure{e.what(), 2};
        }
    }();
    if (const auto* empty = std::get_if<reports::EmptyResult>(&result)) {
        if (*out != kSaidaPadrao) removeOlderOutput(*out);
        statusStream(*out) << empty->message << '\n';
        return 2;
    }
    const auto& report = std::get<reports::PreparedReport>(result);
    const std::string written = writeOutput(report, *out, formato.value_or("txt"));
    if (!ctx.quiet || *out != kSaidaPadrao)
        statusStream(*out) << entry->code << ": " << written << " em " << (*out == kSaidaPadrao ? "saída padrão" : *out) << '\n';
    // What the filter selected, as the reports' footers print it.
    if (rc.filtro.ativo) statusStream(*out) << "FILTRO : " << rc.filtro.texto << '\n';
    return 0;
}

int cmdPrintSaved(Context& ctx) {
    const std::string file = ctx.takePositional(0, "o arquivo do relatório salvo");
    const auto out = ctx.option("--out");
    ctx.expectNoMore();
    if (!out) throw Failure{"Informe o arquivo de saída com --out (.pdf ou .txt; - para o texto na saída padrão).", 2};
    const reports::PreparedReport report = reports::loadReport(file);
    const std::string written = writeOutput(report, *out);
    statusStream(*out) << written << " em " << (*out == kSaidaPadrao ? "saída padrão" : *out) << '\n';
    return 0;
}

} // namespace zav::cli
