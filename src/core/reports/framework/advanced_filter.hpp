#pragma once
// The advanced filter: the entries of the "Filtro Avançado" window, their validation, the
// predicate and description they turn into, and the insertion of that predicate into a
// report's statement. No widgets here: the window binds its controls to AdvancedFilterForm
// and calls TDMFiltroAv.
#include "reports/framework/selection.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::reports {

// A row of a code list (TB_C_D): code and description, trailing blanks removed.
struct CodeItem {
    std::string code;
    std::string descricao;
    bool operator==(const CodeItem&) const = default;
};

// An entry of a fixed choice list: the text the window shows and the code it stands for.
struct Opcao {
    std::string_view texto;
    std::string_view codigo;
};

// Fixed lists of the window, first entry = no restriction.
std::span<const Opcao> opcoesSituacao();      // "Todos", "Aprovadas", "Rejeitadas"
std::span<const Opcao> opcoesContrato();      // "SEM CONTRATO    " (0), 7102 ... 7106
std::span<const Opcao> opcoesUF();            // "Todos" and the 27 abbreviations (code: IBGE)
std::span<const Opcao> opcoesSexo();          // "TODOS    ", "MASC ", "FEM "
std::span<const Opcao> opcoesCarater();       // "TODOS    " and the six admission characters
std::span<const Opcao> opcoesEspecialidade(); // "TODOS    " and the nine specialities

// The entry every code list shows ahead of its rows: no restriction. It is the program's own
// entry, never a row of the table, so every real row can be chosen.
inline constexpr std::string_view kTodosCodigo = "TODOS";

// What the user entered. Indexes point into the fixed lists above; the six code lists (four
// lookup boxes and the two reason lists) hold the chosen row, or nothing on "TODOS".
struct AdvancedFilterForm {
    int situacao = 0;
    int contrato = 0;
    std::optional<CodeItem> tipoFaec;
    std::optional<CodeItem> complexidade;
    std::optional<CodeItem> financiamento;
    std::string cpfSolicitante;
    std::string cpfResponsavel;
    std::string procPrincipal;
    int uf = 0;
    std::string municipio;
    std::optional<CodeItem> nacionalidade;
    int sexo = 0;
    std::string idadeDe, idadeAte;
    std::string nomePaciente;
    int carater = 0;
    int especialidade = 0;
    std::string diagPrincipal;
    std::optional<CodeItem> motivoSaida;
    std::string dtInternacaoDe, dtInternacaoAte; // DDMMAAAA
    std::string dtSaidaDe, dtSaidaAte;           // DDMMAAAA
    std::string nascVivos, nascMortos, saidosAlta, saidosTransf, saidosObito;
    std::string procRealizado;           // "Outros" group
    std::optional<CodeItem> motRejeicao; // "Outros" group
    bool operator==(const AdvancedFilterForm&) const = default;
};

// The typed fields and their longest accepted value (the window's field sizes); a longer value
// is refused with the field's message.
inline constexpr std::size_t kMaxCpf = 11, kMaxProcedimento = 10, kMaxIdade = 3, kMaxNome = 70,
                             kMaxData = 8, kMaxNascidos = 1, kMaxMunicipio = 7, kMaxDiagnostico = 4;

// The four code lists of the lookup boxes (rows of TB_C_D; FAEC types still in force), without
// any "TODOS" row: the lists show their own.
struct ListasCodigos {
    std::vector<CodeItem> nacionalidade, complexidade, financiamento, faec;
};
ListasCodigos carregaListasCodigos(db::Session& session);
// The row of a list with that code (trailing blanks aside), if any.
std::optional<CodeItem> procuraCodigo(const std::vector<CodeItem>& list, std::string_view code);
// A fixed list entry chosen by its position or by its text (case and surrounding blanks aside);
// -1 when neither names an entry.
int opcaoPorTexto(std::span<const Opcao> list, std::string_view value);

// What the situation check reads from the database: whether the chosen competência is the
// open one, PR_CONCLUIDO of the open competência and whether CTR_TS_CRIT_TAB is empty.
struct SituacaoCritica {
    bool cmptAberta = false;
    std::string prConcluido;
    bool critTabVazio = false;
};

// True when the trimmed text is empty or made of digits only.
bool isnum(std::string_view text);
// The CPF test: zero-padded to 11 digits (the last 11 kept when longer), not one repeated
// digit, both check digits right.
bool cpfValido(std::string_view text);

// The validation of "OK": the messages of every failed test, in order; empty when all pass.
std::vector<std::string> validaFiltro(const AdvancedFilterForm& form, const SituacaoCritica& critica);
// The building of "OK" (call only after validaFiltro passed): predicate, description and flags.
// Every value entered is written as one escaped literal; digit-only entries are validated.
AdvancedFilter montaFiltro(const AdvancedFilterForm& form, std::string_view cmptEscolhida);

// Reads what the situation check needs.
SituacaoCritica leSituacaoCritica(db::Session& session, std::string_view cmptAberta,
                                  std::string_view cmptEscolhida);
// Exit reasons and rejection reasons valid in a competência (the rows only: the window and the
// command line put their own "TODOS" ahead).
std::vector<CodeItem> carregaMotivosSaida(db::Session& session, std::string_view cmpt);
std::vector<CodeItem> carregaMotivosRejeicao(db::Session& session, std::string_view cmpt);

// A report statement with the advanced filter placed after each "where", and the text as it was
// before, to be put back when the run ends.
struct FilteredStatement {
    std::string sql;
    std::string original;
};
// When the filter is active, its predicate (turned to the history tables when `history`:
// "tb_aih" -> "tb_haih" and "tb_err" -> "tb_herr", ignoring case) follows every word "where" of the statement (ignoring
// case; words inside literals and comments are left alone). Inactive: the text unchanged.
FilteredStatement insertAdvancedFilter(std::string sql, const AdvancedFilter& filter, bool history);

// The filter window's logic, living for the whole run of the program. `state` is the filter
// in force that every report reads (held by the main window).
class TDMFiltroAv {
  public:
    TDMFiltroAv(db::Session& session, AdvancedFilter& state);

    AdvancedFilterForm form;
    std::string RelatorioOrigem; // "laih14", "laih21", "laih25", "laih26a", "laih29"

    // Showing the window for the chosen competência: the entries of the filter in force (none
    // after "Limpar" or before the first "OK"), the reason lists of that month loaded. The
    // filter in force stays as it is until "OK" replaces it or "Limpar" empties it.
    void abre(std::string_view relatorioOrigem, std::string_view cmptEscolhida);
    // The "Outros" group is shown only for the AIH mirror.
    bool outrosVisivel() const { return RelatorioOrigem == "laih14"; }
    // "OK": validates; on failure the messages stay in mensagem() and the state is untouched
    // (false); on success builds the filter into the state, empties RelatorioOrigem (true).
    bool ok(std::string_view cmptAberta);
    // "Limpar" and the closing of the AIH mirror and distribution-by-procedure windows: no
    // filter in force, every entry back on nothing.
    void limpafiltro();
    // The entries that made the filter in force.
    const AdvancedFilterForm& formEmVigor() const { return emVigor_; }

    const std::string& mensagem() const { return mensagem_; }
    const std::vector<CodeItem>& motivosSaida() const { return motivosSaida_; }
    const std::vector<CodeItem>& motivosRejeicao() const { return motivosRejeicao_; }
    const std::string& cmptEscolhida() const { return cmpt_; }

  private:
    db::Session& session_;
    AdvancedFilter& state_;
    std::string mensagem_;
    std::string cmpt_;
    std::vector<CodeItem> motivosSaida_;
    std::vector<CodeItem> motivosRejeicao_;
    AdvancedFilterForm emVigor_;
};

} // namespace zav::reports
