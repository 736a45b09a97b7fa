#pragma once
// Statements of the AIH mirror ("Espelho de AIH"): the AIH statement built by the depth of the
// selection or by the typed number, and the detail statements in their current, history and
// both-tables forms. Pure text: nothing here touches the database.
#include "reports/framework/selection.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zav::reports::laih14 {

// Which tables the details read: the current ones, the history ones, or both joined by union
// (a look-up by number answered "yes" to the history question).
enum class Tabelas { Atuais, Historico, Ambas };

// The details of one AIH.
enum class Detalhe { Procedimentos, Previa, Motivos, Grupos, RegistroCivil, Mensagens, Advertencias };

// The six approved-value kinds: value type, apportionment and provider indicators.
struct TipoValor {
    char tipo, rateio, prestador;
    std::string codigo() const { return {tipo, rateio, prestador}; }
};
inline constexpr TipoValor kTiposValor[6] = {
    {'1', '1', '1'}, {'1', '1', '2'}, {'2', '1', '1'}, {'2', '1', '2'}, {'2', '2', '1'}, {'2', '2', '2'}};
// Names of the AIH's key columns that lead each row of a detail read for a whole selection.
inline constexpr const char* kLoteNumero = "LOTE_NUM_AIH";
inline constexpr const char* kLoteGestor = "LOTE_OE_GESTOR";
inline constexpr const char* kLoteSequencia = "LOTE_SEQ";

// Column (0..5) of a kind written as T + R + P ("111" .. "222"); -1 for any other text.
int colunaDoTipo(std::string_view tipo);

class TDMLAIH14 {
  public:
    // The look-up by number: parameter pAIH; current tables, or current and history together.
    static std::string sqlAihPorNumero(bool comHistorico);
    // The look-up by selection. `marcadas` are the AIHs marked in the AIH grid (the advanced
    // filter is then left out); the filter predicate is turned to the chosen tables.
    static std::string sqlAihPorSelecao(const Selection& sel, const AdvancedFilter& filtro, bool historico,
                                        const std::vector<std::string>& marcadas);
    // A detail statement, bound by parameters named after the AIH's columns.
    static std::string sqlDetalhe(Detalhe d, Tabelas t);
    // One of the six approved-value sums of a value group (parameters named after the group's
    // columns).
    static std::string sqlSoma(const TipoValor& tipo, Tabelas t);
    // The same AIH statement without its ordering, to be read as a table by the detail statements
    // of the whole selection.
    static std::string sqlAihPorSelecaoSemOrdem(const Selection& sel, const AdvancedFilter& filtro, bool historico,
                                                const std::vector<std::string>& marcadas);
    // True when the selection is a few AIHs of the month (marked AIHs, or one hospital): its
    // details are then read AIH by AIH through the detail's index (aihsLideram below) rather
    // than from the month's detail rows.
    static bool selecaoEstreita(const Selection& sel, const std::vector<std::string>& marcadas);
    // A detail for every AIH the selection reads (current tables, or history ones), in one
    // statement: each row is the AIH's own detail row led by the AIH's key (kLoteNumero,
    // kLoteGestor, kLoteSequencia), the rows in the order of that key and then in the detail's own.
    // `aihsLideram`: the engine reads the selection's AIHs first and each one's detail rows by
    // index; otherwise it may start from the month's detail rows.
    static std::string sqlDetalheEmLote(Detalhe d, bool historico, const std::string& selecaoAih, bool aihsLideram);
    // The approved-value sums of every AIH of the selection by value group and kind (columns
    // PA_GRUPO, PA_SUBGRUPO, PA_FO, the three indicators and SOMA), led by the AIH's key and
    // ordered by group within an AIH: the groups of sqlDetalhe(Grupos) with the sums sqlSoma asks
    // group by group and kind by kind.
    static std::string sqlSomasEmLote(bool historico, const std::string& selecaoAih, bool aihsLideram);
    // The OPM records of a procedure line (parameters named after the line's columns).
    static std::string sqlOpm(Tabelas t);

    // Processing state.
    static constexpr const char* kConcluido = "select PR_CONCLUIDO from TB_PR where PR_CMPT = :pCMPT";
    static constexpr const char* kControle = "select CTR_TS_CRIT_TAB, CTR_TS_VAL_TAB from TB_CONTROLE";
};

} // namespace zav::reports::laih14
