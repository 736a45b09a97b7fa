/*
 * Converts report definitions between their stored text and checked item lists, and reads, stores
 * and deletes them in TB_RELATORIO under the family code. Reading goes from emMaiusculas over the
 * whole text through dividir and quote stripping to conferirItens and itemValido. Writing runs the
 * same checks, then textoArmazenado. listar and buscar share leDefinicao, which turns a parse
 * failure into the erro field: buscar raises it and listar keeps it. Titles are looked up in their
 * normalizarTitulo form, and cabe keeps a title longer than the column out of any query.
 * condicaoEmLista quotes checked items into a report's condition.
 */
#include "reports/definicoes/definicoes.hpp"

#include "db/charset.hpp"
#include "db/db_error.hpp"
#include "db/sql_literal.hpp"
#include "reports/laih25/campos.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace zav::reports::definicoes {

namespace {

// Opens every message raised by interpretar and conferirItens.
constexpr std::string_view kListaInvalida = "definição inválida: ";

// An empty text counts as all digits; itemValido checks the length first, so an empty item still
// fails.
bool digitos(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts ASCII capitals and digits only. Items reach this check already upper-cased, so a CID
// typed in lower case passes.
bool maiusculaOuDigito(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}



// LAIH25 captions are stored bare; every other family's codes are stored as quoted literals and
// must arrive quoted.
bool entreAspas(Familia f) {
    return f != Familia::Laih25;
}

// Splits on every comma and trims each piece, keeping empty pieces. "'A',,'B'" gives three parts
// with an empty middle one, and a trailing comma gives an empty last part; both then fail the
// quote or item checks. A text with no comma is one part.
std::vector<std::string> dividir(std::string_view texto) {
    std::vector<std::string> partes;
    std::size_t inicio = 0;
    for (;;) {
        const auto virgula = texto.find(',', inicio);
        partes.push_back(util::trim(texto.substr(inicio, virgula == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : virgula - inicio)));
        if (virgula == std::string_view::npos) break;
        inicio = virgula + 1;
    }
    return partes;
}

// Raises on the first invalid item and names it. The LAIH28 limit counts distinct codes: 2000
// distinct codes plus repeats pass, 2001 distinct codes fail.
void conferirItens(Familia f, const std::vector<std::string>& itens) {
    for (const auto& item : itens)
        if (!itemValido(f, item))
            throw ErroDefinicao(std::string(kListaInvalida) + "item \"" + item + "\" não pertence a "
                                    + std::string(codigo(f)),
                                ErroDefinicao::Campo::Itens);
    if (f == Familia::Laih28 && std::set<std::string>(itens.begin(), itens.end()).size() > kMaximoCids)
        throw ErroDefinicao(std::string(kListaInvalida) + "mais de " + std::to_string(kMaximoCids) + " códigos CID",
                            ErroDefinicao::Campo::Itens);
}

// Whether a normalised title fits the column (a longer one is no stored title).
bool cabe(const std::string& titulo) {
    // Measured in the database's single-byte character set, so an accented letter counts as one
    // character where its UTF-8 form would count as two.
    return db::utf8ToCp1252(titulo).size() <= kTamanhoTitulo;
}

// Matches the family code and normalised title exactly; true when any row exists.
bool existe(db::Session& s, Familia f, const std::string& titulo) {
    auto rs = s.query("select REL_COD, REL_TITULO from TB_RELATORIO "
                      "where REL_COD = :prel_cod and REL_TITULO = :prel_titulo ",
                      {{"prel_cod", std::string(codigo(f))}, {"prel_titulo", titulo}});
    return rs.next();
}

} // namespace

// The text must equal REL_COD exactly, including the mixed case of Laih25, because every query
// binds it as it is.
std::string_view codigo(Familia f) {
    switch (f) {
    case Familia::Laih24: return "LAIH24";
    case Familia::Laih25: return "Laih25";
    case Familia::Laih26: return "LAIH26";
    case Familia::Laih28: return "LAIH28";
    }
    return {};
}

// The code is trimmed and upper-cased, then a seven-character code ending in A loses that letter:
// "laih24a" becomes "LAIH24". Each family code is upper-cased before the comparison too, so
// "LAIH25" matches Laih25.
std::optional<Familia> familiaDoRelatorio(std::string_view code) {
    std::string c = util::trim(code);
    for (char& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c.size() == 7 && c.back() == 'A') c.pop_back();
    for (Familia f : {Familia::Laih24, Familia::Laih25, Familia::Laih26, Familia::Laih28}) {
        std::string k(codigo(f));
        for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (c == k) return f;
    }
    return std::nullopt;
}

std::string_view mensagemListaVazia(Familia f) {
    return f == Familia::Laih28 ? "NÃO EXISTE CID SELECIONADO" : "NÃO EXISTE PROCEDIMENTO SELECIONADO";
}

// LAIH28 examples: "A01B" passes, "101A" fails on its first character, and "a01b" fails unless it
// was upper-cased first.
bool itemValido(Familia f, std::string_view item) {
    switch (f) {
    case Familia::Laih24:
    case Familia::Laih26:
        return item.size() == 10 && digitos(item);
    case Familia::Laih28:
        return item.size() == 4 && item[0] >= 'A' && item[0] <= 'Z' &&
               std::all_of(item.begin() + 1, item.end(), maiusculaOuDigito);
    case Familia::Laih25: return laih25::campoDoCatalogo(item);
    }
    return false;
}

// The text is converted to the database's character set and back before upper-casing, so it holds
// the same characters a stored value would.
std::string emMaiusculas(std::string_view utf8) {
    return util::upperCase(db::cp1252ToUtf8(db::utf8ToCp1252(utf8)));
}

std::string normalizarTitulo(std::string_view titulo) {
    return emMaiusculas(util::trim(titulo));
}

// Items are joined by commas with no blanks. Quoted families pass each item through
// db::sqlLiteral, and interpretar strips those quotes again. An empty list gives an empty text.
std::string textoArmazenado(Familia f, const std::vector<std::string>& itens) {
    std::string out;
    for (const auto& item : itens) {
        if (!out.empty()) out += ',';
        out += entreAspas(f) ? db::sqlLiteral(item) : item;
    }
    return out;
}

std::vector<std::string> interpretar(Familia f, std::string_view texto) {
    // Upper-casing the whole text first lets a list stored in lower case pass the item checks.
    const std::string maiusculo = emMaiusculas(texto);
    // A blank text raises with no focus field, unlike the item failures of conferirItens.
    if (util::trim(maiusculo).empty())
        throw ErroDefinicao(std::string(kListaInvalida) + "lista vazia");
    std::vector<std::string> itens;
    for (auto& parte : dividir(maiusculo)) {
        if (entreAspas(f)) {
            // A quoted part must open and close with a quote and hold no other. "'AB'" gives AB.
            // "'A'B'" is refused because the search from position 1 finds the inner quote first.
            // "''" gives an empty item, which conferirItens then refuses.
            if (parte.size() < 2 || parte.front() != '\'' || parte.back() != '\'' ||
                parte.find('\'', 1) != parte.size() - 1)
                throw ErroDefinicao(std::string(kListaInvalida) + "\"" + parte + "\" não é um código entre aspas");
            parte = parte.substr(1, parte.size() - 2);
        }
        itens.push_back(std::move(parte));
    }
    conferirItens(f, itens);
    return itens;
}

// Example: 2500 items give three IN lists of 999, 999 and 502 items (i = 0, 999, 1998), joined by
// OR.
std::string condicaoEmLista(std::string_view coluna, const std::vector<std::string>& itens) {
    if (itens.empty()) return " ( 1 = 0 ) ";
    std::string out;
    for (std::size_t i = 0; i < itens.size(); i += kItensPorCondicao) {
        if (i > 0) out += " OR ";
        out += " ( ";
        out += coluna;
        out += " in  ( ";
        const std::size_t fim = std::min(itens.size(), i + kItensPorCondicao);
        for (std::size_t j = i; j < fim; ++j) {
            if (j > i) out += ',';
            out += db::sqlLiteral(itens[j]);
        }
        out += " ) ) ";
    }
    return out;
}

namespace {

// A row of "select REL_TITULO, REL_QUERY, REL_ORIGEM": a text that does not pass the checks
// leaves the items empty and says why in `erro`.
Definicao leDefinicao(Familia f, const db::ResultSet& rs) {
    Definicao d;
    // Only the right end is trimmed; the rest of the stored title is shown as it is.
    d.titulo = util::rtrim(rs.text(0));
    // Only an origin that trims to "0" marks a delivered definition; a null or any other origin
    // counts as the user's.
    d.entregue = util::trim(rs.text(2)) == "0";
    // A parse failure is kept as text and leaves itens empty, so listar can still show the row.
    try {
        d.itens = interpretar(f, rs.text(1));
    } catch (const ErroDefinicao& e) {
        d.erro = e.what();
    }
    return d;
}

} // namespace

// Every row of the family is returned, ordered by title, with erro set on the rows that do not
// parse.
std::vector<Definicao> listar(db::Session& s, Familia f) {
    std::vector<Definicao> out;
    auto rs = s.query("select REL_TITULO, REL_QUERY, REL_ORIGEM from TB_RELATORIO "
                      "where REL_COD = :prel_cod order by REL_TITULO",
                      {{"prel_cod", std::string(codigo(f))}});
    while (rs.next()) out.push_back(leDefinicao(f, rs));
    return out;
}

std::optional<Definicao> buscar(db::Session& s, Familia f, std::string_view titulo) {
    const std::string t = normalizarTitulo(titulo);
    // A title longer than the column cannot be stored, so no query is made.
    if (!cabe(t)) return std::nullopt;
    auto rs = s.query("select REL_TITULO, REL_QUERY, REL_ORIGEM from TB_RELATORIO "
                      "where REL_COD = :prel_cod and REL_TITULO = :prel_titulo",
                      {{"prel_cod", std::string(codigo(f))}, {"prel_titulo", t}});
    if (!rs.next()) return std::nullopt;
    Definicao d = leDefinicao(f, rs);
    // The stored title is appended so the message names the broken definition.
    if (!d.erro.empty()) throw ErroDefinicao(d.erro + " (relatório \"" + d.titulo + "\")");
    return d;
}

void gravar(db::Session& s, Familia f, std::string_view titulo, const std::vector<std::string>& itens) {
    if (itens.empty()) throw ErroDefinicao(std::string(mensagemListaVazia(f)), ErroDefinicao::Campo::Itens);
    if (titulo.empty()) throw ErroDefinicao("TITULO DO RELATÓRIO DEVE SER PREENCHIDO", ErroDefinicao::Campo::Titulo);
    // A non-empty answer from db::unstorableName is itself the refusal message.
    if (const std::string recusa = db::unstorableName(util::trim(titulo), "O título"); !recusa.empty())
        throw ErroDefinicao(recusa, ErroDefinicao::Campo::Titulo);
    const std::string t = normalizarTitulo(titulo);
    // A title made only of blanks passes the first emptiness check and is caught here, after
    // trimming.
    if (t.empty()) throw ErroDefinicao("TITULO DO RELATÓRIO DEVE SER PREENCHIDO", ErroDefinicao::Campo::Titulo);
    std::vector<std::string> normalizados;
    normalizados.reserve(itens.size());
    // Items are trimmed and upper-cased before checking, and are stored in that form.
    for (const auto& item : itens) normalizados.push_back(emMaiusculas(util::trim(item)));
    conferirItens(f, normalizados);
    // The length check comes after the item checks, so a bad list is reported before a long title.
    if (!cabe(t))
        throw ErroDefinicao("Erro ao inserir registro na TB_RELATORIO (título com mais de " +
                                std::to_string(kTamanhoTitulo) + " caracteres)",
                            ErroDefinicao::Campo::Titulo);
    // Looking the title up first gives a duplicate its own message.
    if (existe(s, f, t))
        throw ErroDefinicao(" JÁ EXISTE RELATÓRIO COM ESTE TÍTULO ! ", ErroDefinicao::Campo::Titulo);
    try {
        s.exec("Insert into TB_RELATORIO values ( :prel_cod, :prel_titulo, :prel_query, :prel_origem ) ",
               {{"prel_cod", std::string(codigo(f))},
                {"prel_titulo", t},
                {"prel_query", textoArmazenado(f, normalizados)},
                {"prel_origem", std::string("1")}});
    } catch (const db::Error& e) {
        // A title stored meanwhile by another station, or longer than the column.
        throw ErroDefinicao(std::string("Erro ao inserir registro na TB_RELATORIO ") + "(" + e.what() + ")",
                            ErroDefinicao::Campo::Titulo);
    }
}

// A title too long for the column is reported as not existing, without a query.
void excluir(db::Session& s, Familia f, std::string_view titulo) {
    const std::string t = normalizarTitulo(titulo);
    std::optional<bool> entregue;
    if (cabe(t)) {
        auto rs = s.query("select REL_ORIGEM from TB_RELATORIO where REL_COD = :prel_cod and REL_TITULO = :prel_titulo",
                          {{"prel_cod", std::string(codigo(f))}, {"prel_titulo", t}});
        if (rs.next()) entregue = util::trim(rs.text(0)) == "0";
    }
    if (!entregue) throw ErroDefinicao("relatório \"" + t + "\" não existe em " + std::string(codigo(f)));
    // Delivered definitions are refused before any delete.
    if (*entregue) throw ErroDefinicao(" ESTE RELATORIO NÃO PODE SER EXCLUIDO ");
    try {
        // The delete repeats the origin condition, so a row marked delivered after the lookup is
        // not deleted. A null origin counts as not delivered.
        s.exec("delete from TB_RELATORIO where REL_COD = :prel_cod and REL_TITULO = :prel_titulo and "
               "REL_ORIGEM is distinct from '0'",
               {{"prel_cod", std::string(codigo(f))}, {"prel_titulo", t}});
    } catch (const db::Error& e) {
        throw ErroDefinicao(std::string("Erro ao excluir registro na Tb_Relatorio ") + "(" + e.what() + ")");
    }
}

} // namespace zav::reports::definicoes
