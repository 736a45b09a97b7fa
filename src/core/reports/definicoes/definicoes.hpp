#pragma once
// Report definitions the users store and run again later: a title and a list of items (procedure
// codes, CID codes or the captions of AIH fields), kept in TB_RELATORIO by report family. The
// stored text becomes part of a statement only after every item has passed the family's check:
// a row written into the table by other means that holds anything else is refused when read.
#include "db/session.hpp"
#include "error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::reports::definicoes {

enum class Familia { Laih24, Laih25, Laih26, Laih28 };

// The family's REL_COD as stored: "LAIH24", "Laih25" (mixed case), "LAIH26", "LAIH28".
std::string_view codigo(Familia);
// The family of a report or family code, in any case, with or without the window letter:
// "LAIH24", "LAIH24A", "laih24", "Laih25" ... Nothing for any other text.
std::optional<Familia> familiaDoRelatorio(std::string_view code);
// "NÃO EXISTE PROCEDIMENTO SELECIONADO" or, for LAIH28, "NÃO EXISTE CID SELECIONADO".
std::string_view mensagemListaVazia(Familia);

// Whether one item may belong to a definition of the family: LAIH24/26 exactly 10 digits;
// LAIH28 a CID code of 4 characters (a letter and 3 digits or letters, capitals); LAIH25 a
// caption of the AIH field catalogue.
bool itemValido(Familia, std::string_view item);

// The most characters a title holds (the column's width).
inline constexpr std::size_t kTamanhoTitulo = 80;
// The most distinct CID codes a LAIH28 list holds: its report's statement takes each code in four
// conditions, and beyond this the statement text would pass what the server accepts. Stored and
// run lists are held to it alike.
inline constexpr std::size_t kMaximoCids = 2000;

// The text in capitals, accented letters too (the letters the database's character set has).
std::string emMaiusculas(std::string_view utf8);
// A title as stored and compared: without blanks at its ends, in capitals (accented letters too).
std::string normalizarTitulo(std::string_view titulo);

struct Definicao {
    std::string titulo;              // trimmed, upper-cased
    std::vector<std::string> itens;  // in the stored order
    bool entregue = false;           // REL_ORIGEM "0": delivered with the system, cannot be deleted
    // Set when the stored text did not pass the checks (listar only; then itens is empty): the
    // definition is shown and may be deleted, but never run.
    std::string erro;
};

// What the user did wrong (or what a stored row holds wrong), in the system's words. `campo`
// tells a window where to put the focus.
class ErroDefinicao : public zav::Error {
public:
    enum class Campo { Nenhum, Titulo, Itens };
    ErroDefinicao(const std::string& message, Campo campo = Campo::Nenhum)
        : zav::Error(message), campo_(campo) {}
    Campo campo() const { return campo_; }

private:
    Campo campo_;
};

// The family's definitions by title. A row whose text does not parse comes with `erro` set.
std::vector<Definicao> listar(db::Session&, Familia);
// The definition with this title (trimmed and upper-cased first), nothing when there is none.
// A stored text that does not pass the checks raises ErroDefinicao "definição inválida: ...".
std::optional<Definicao> buscar(db::Session&, Familia, std::string_view titulo);
// Stores a new user definition (origin "1"). Checks, in this order: the list not empty, the title
// not empty, every item valid and no more of them than the family takes, no definition of the
// family with the same normalised title.
void gravar(db::Session&, Familia, std::string_view titulo, const std::vector<std::string>& itens);
// Deletes a user definition; a delivered one is refused (" ESTE RELATORIO NÃO PODE SER EXCLUIDO ").
void excluir(db::Session&, Familia, std::string_view titulo);

// The stored form of a list (LAIH24/26/28: 'code','code'; LAIH25: CAPTION,CAPTION) and back.
// `interpretar` upper-cases the text, checks every item and their number and raises ErroDefinicao
// "definição inválida: ..." on the first check that fails.
std::string textoArmazenado(Familia, const std::vector<std::string>& itens);
std::vector<std::string> interpretar(Familia, std::string_view texto);

// The condition a report's statement takes for a list of checked items: " ( COLUMN in  ( 'a','b' ) ) ",
// the list cut into pieces of at most kItensPorCondicao items (the engine takes no longer IN
// list) joined by OR. Every item goes through the one quoting function. `coluna` is the report's
// own column name, never outside input. An empty list gives a condition no row meets.
inline constexpr std::size_t kItensPorCondicao = 999;
std::string condicaoEmLista(std::string_view coluna, const std::vector<std::string>& itens);

} // namespace zav::reports::definicoes
