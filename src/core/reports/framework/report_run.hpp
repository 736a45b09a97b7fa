#pragma once
// The common life of a report run: the choice between current and history tables, the
// parameters taken from the selection, the page header every report prints, the title and the
// competência caption, and the answer for an empty result.
#include "db/value.hpp"
#include "progress.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/prepared_report.hpp"
#include "reports/framework/report_definition.hpp"
#include "reports/framework/selection.hpp"
#include "schema/month_tables.hpp"
#include "util/text.hpp"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zav::db {
class Session;
class Statement;
class Transaction;
} // namespace zav::db

namespace zav::reports {

struct RunContext {
    explicit RunContext(db::Session& s) : session(s) {}
    db::Session& session;
    Selection selection;
    AdvancedFilter filtro;
    std::string cmptAberta = "201202";       // the competência the current tables hold
    std::string versao = " Versão 4.50";     // the main window's first status panel
    std::string codGestor;                   // printed as the OE label
    std::string caption;                     // window caption: the menu item's hint
    db::Timestamp impressoEm;                // date and time printed in the header
    Progress* progress = nullptr;
    // The values of the report's own options (ReportDefinition::options).
    OptionValues options;
    // Asks the user a Yes/No question (text, title); none answers No. The command line answers
    // from the option that stands for the question.
    std::function<bool(const std::string& question, const std::string& title)> ask;
};

// An empty main query: a plain message ("SEM Registros") or the report's own text in an
// error box titled "ZAVD - Relatórios".
struct EmptyResult {
    std::string message;
    bool box = false;
};

using RunResult = std::variant<PreparedReport, EmptyResult>;

inline constexpr const char* kSemRegistros = "SEM Registros";
inline constexpr const char* kTituloMensagem = "ZAVD - Relatórios";
inline constexpr const char* kSistema = "SISTEMA DE CONSOLIDAÇÃO DE DTS - ZAVDTS";
// The wait panel's text while a report is prepared; also the stage name of its progress.
inline constexpr const char* kAguardeRelatorio = "Gerando o Relatório ...";

// The current-or-history rule and the table names of a month (see schema/month_tables.hpp).
using schema::trocaTabelas;
using schema::usaHistorico;

// Window caption as printed title: only the letters a to z are raised.
std::string tituloImpresso(const std::string& caption);
// "Competência: MM/AAAA".
std::string textoCompetencia(const std::string& cmpt);
// "AAAAMMDD" -> "DD/MM/AAAA"; anything else is printed as it is.
std::string dataDMA(const std::string& aaaammdd);

// Sets every competência parameter (a name containing CMPT) to the chosen competência.
void setCompetencia(db::Statement& st, const std::string& cmpt);
// The three selection parameters: "%" unless chosen, nested manager -> municipality ->
// hospital. Empty names are parameters the statement does not have.
void setSelecao(db::Statement& st, const Selection& sel, const std::string& gestorParam,
                const std::string& munParam, const std::string& cnesParam);

// The page header every report prints (three bold lines and a rule) and its height.
inline constexpr double kCabecalhoAltura = 56;
void cabecalhoPadrao(Band& band, int page, const RunContext& ctx, double width);
// Gives a run's report its printed title and the standard header on every page (the texts the
// pages share are made here, once; the rest is read from ctx as each page is made, so ctx must
// outlive the writer).
void preparaPaginas(PreparedReport& report, BandWriter& writer, const RunContext& ctx);
// "FILTRO : " + description, for reports that honour the advanced filter; `y` is its top in the
// band.
void rodapeFiltro(Band& band, const AdvancedFilter& filtro, double width, double y = 0);

using util::rtrim;
using util::trim;

} // namespace zav::reports
