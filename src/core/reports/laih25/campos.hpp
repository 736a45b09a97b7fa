#pragma once
// The 81 fields an AIH data report may print: each caption, the admission column it reads and how
// its value is turned into text. A definition names fields by caption; only the catalogue's
// columns ever reach a statement.
#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zav::reports::laih25 {

enum class Conversao {
    Texto,          // the trimmed text of the column
    Situacao,       // 0 "OK       ", 1 "REJEITADA"
    Data,           // AAAAMMDD -> DD/MM/AAAA
    Procedimento,   // the procedure's name in the admission's competência
    Descricao,      // the description of a code table (TB_C_D) in the admission's competência
    SimNao12,       // 1 "SIM", 2 "NAO"
    SimNao01,       // 0 "SIM", 1 "NAO"
    TipoDocumento,  // the patient's document type
    Vinculo,        // social-security link of a work accident
    Instrucao,      // schooling of a sterilisation
    Valor,          // the admission's value: the sum of its procedure lines
};

struct Campo {
    int posicao;              // 1..81, the catalogue's order
    std::string_view legenda;
    std::string_view coluna;  // a column of the admission; "VALOR" for the value
    Conversao conversao = Conversao::Texto;
    std::string_view tabela{};  // Descricao: the code table
    std::string_view prefixo{}; // Descricao: put before the code when it is looked up
};

inline constexpr int kCampos = 81;
inline constexpr int kPosicaoValor = 22;  // "VALOR AIH"
inline constexpr const char* kColunaValor = "VALOR";

const std::array<Campo, kCampos>& campos();
// The field of a caption (exact, as the catalogue writes it); nullptr when none.
const Campo* campoPorLegenda(std::string_view legenda);
bool campoDoCatalogo(std::string_view legenda);

// The fixed texts of the coded conversions; a code outside the listed ones keeps its trimmed
// text. Lookup conversions (Procedimento, Descricao) and Valor are the report's.
std::string converteFixo(Conversao c, std::string_view valor);
// The same written into `out` (its text replaced, its room kept for the next value).
void converteFixo(std::string& out, Conversao c, std::string_view valor);

// The pieces of an admission flowed into lines of at most 132 characters: a piece that does not
// fit in what is left of a line starts the next one (the line left behind padded with blanks to
// 132); a piece longer than a line stands on its own line. Lengths in characters, not bytes.
inline constexpr std::size_t kLargura = 132;
std::vector<std::string> fluiPecas(const std::vector<std::string>& pecas);

// A new line's string, with room for a line.
struct LinhaNova {
    std::string operator()() const {
        std::string l;
        l.reserve(kLargura + 16);
        return l;
    }
};

// The same flow made as the pieces come: each line goes to `linha` (a callable taking
// std::string&& and the line's characters) as soon as it is complete, and a piece is written
// straight into its line, so an admission's text is built without a string for every piece.
// `nova` gives the (empty) string each line is written in.
template <class Linha, class Nova = LinhaNova> class Fluxo {
public:
    explicit Fluxo(Linha linha, Nova nova = {}) : linha_(std::move(linha)), nova_(std::move(nova)), atual_(nova_()) {}
    // "caption : value      " (as peca() makes it).
    void peca(std::string_view legenda, std::string_view valor) {
        abre(util::characters(legenda) + 3 + util::characters(valor) + 6);
        atual_.append(legenda).append(" : ").append(valor).append(6, ' ');
    }
    // A piece made of two texts whose characters the caller has counted (a field's
    // "caption : " and its value) and `brancos` blanks after them.
    void junta(std::string_view a, std::size_t letrasA, std::string_view b, std::size_t letrasB, std::size_t brancos) {
        abre(letrasA + letrasB + brancos);
        atual_.append(a).append(b).append(brancos, ' ');
    }
    void texto(std::string_view p) {
        abre(util::characters(p));
        atual_.append(p);
    }
    // Hands over the last line.
    void fim() {
        if (tamanho_ > 0) linha_(std::move(atual_), tamanho_);
        atual_.clear();
        tamanho_ = 0;
    }

private:
    // Makes room for a piece of `n` characters: the line goes on, or the next one starts.
    void abre(std::size_t n) {
        if (tamanho_ + n <= kLargura) {
            tamanho_ += n;
            return;
        }
        if (tamanho_ > 0) {
            if (kLargura > tamanho_) atual_.append(kLargura - tamanho_, ' ');
            linha_(std::move(atual_), std::max(tamanho_, kLargura));
            atual_ = nova_();  // the line handed over took its room along
        }
        tamanho_ = n;
    }
    Linha linha_;
    Nova nova_;
    std::string atual_;
    std::size_t tamanho_ = 0;  // characters of atual_
};
// A flowed line as printed: lines longer than 132 characters wrap at 132.
std::vector<std::string> quebraLinha(std::string linha);

// "caption : value      " (six blanks after the value).
std::string peca(std::string_view legenda, std::string_view valor);

// A value as the value field prints it ("###,##0.00" padded to 14) and a total as the footers
// print it ("###,###,##0.00" padded to 14).
std::string valorImpresso(double valor);

} // namespace zav::reports::laih25
