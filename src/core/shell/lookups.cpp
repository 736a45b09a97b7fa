/*
 * Runs code-to-name queries through a cache of prepared statements keyed by their SQL text, all on
 * the transaction given at construction. Each public method takes its statement from statement()
 * and binds named parameters. Through lookup and first it answers the first row's first column or
 * kNaoEncontrado. Pega_descricao_tc and pega_nome_tc_cnpj fall back to tb_ha when tb_prestador has
 * no row. The first uses Pega_razao_ha; the second matches the document against the hospital's
 * CNPJ columns. Cached statements outlive each call, so every call binds all of its parameters
 * again before opening.
 */
#include "shell/lookups.hpp"

#include "db/db_error.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "util/text.hpp"

#include <initializer_list>
#include <utility>

namespace zav::shell {

namespace {

using Binding = std::pair<const char*, db::Value>;

using util::rtrim;

// First row's first column, or nothing.
bool first(db::Statement& st, std::initializer_list<Binding> params, std::string& out) {
    try {
        for (const auto& [name, value] : params) st.set(name, value);
        auto rs = st.open();
        // With no row, out is left untouched.
        if (!rs.next()) return false;
        // Only the first row is read; further matches are ignored.
        out = rs.text(0);
        return true;
    } catch (const db::Error& e) {
        // A code longer than its column cannot match any row; the engine reports it as a
        // truncation instead of an empty answer.
        if (e.sqlState() == "22001") return false;
        throw;
    }
}

std::string lookup(db::Statement& st, std::initializer_list<Binding> params) {
    std::string v;
    // The caller cannot tell "not found" from a stored value equal to kNaoEncontrado.
    return first(st, params, v) ? v : std::string(kNaoEncontrado);
}

std::string part(const std::string& s, std::size_t from1, std::size_t to1) {
    // Characters from1..to1 (counted from 1), as far as the text goes.
    if (s.size() < from1) return {};
    // On a 15-character document, part(doc, 9, 15) gives its last seven characters. A 10-character
    // one gives characters 9 and 10, and an 8-character one gives "".
    return s.substr(from1 - 1, to1 - from1 + 1);
}

} // namespace

db::Statement& Lookups::statement(const char* sql) {
    // operator[] inserts an empty pointer the first time an SQL text is seen. The key is a copy of
    // the text, so the same text from any method shares one statement.
    auto& st = statements_[sql];
    if (!st) st = std::make_shared<db::Statement>(tr_, sql);
    return *st;
}

std::string Lookups::Pega_sigla_uf(int ufCod) {
    // The code is bound as its decimal text.
    return lookup(statement("select uf_sigla from tb_uf where uf_cod = :pUFCOD"), {{"pUFCOD", std::to_string(ufCod)}});
}

std::string Lookups::Pega_nome_uf(int ufCod) {
    return lookup(statement("select uf_nome from tb_uf where uf_cod = :pUFCOD"), {{"pUFCOD", std::to_string(ufCod)}});
}

std::string Lookups::Pega_nome_mun(const std::string& munCod) {
    return lookup(statement("select mun_nome from tb_mun where mun_cod = :pMUNCOD"), {{"pMUNCOD", munCod}});
}

std::string Lookups::pega_nome_gestor(const std::string& codOe) {
    return lookup(statement("select ge_nome from tb_gestor where \nge_cod_oe = :cod_oe"), {{"cod_oe", codOe}});
}

std::string Lookups::Pega_c_d_descricao(const std::string& codTab, const std::string& codItem, const std::string& cmpt) {
    // pcmpt is bound once and used in both bounds, so the row's validity period must contain the
    // competência.
    return lookup(statement("select c_d_descricao from tb_c_d where c_d_cod_tab = :pCODTAB and c_d_cod_item = :pCODITEM\n"
                  " and c_d_cmpt_ini <= :pcmpt and c_d_cmpt_fim >= :pcmpt"),
                  {{"pCODTAB", codTab}, {"pCODITEM", codItem}, {"pcmpt", cmpt}});
}

std::string Lookups::pega_cid_descricao(const std::string& cid, const std::string& cmpt) {
    return lookup(statement("select no_cid from tu_cid where co_cid = :pCOD \n"
                  " and tu_cid_cmpt_ini <= :pcmpt and tu_cid_cmpt_fim >= :pcmpt"),
                  {{"pCOD", cid}, {"pcmpt", cmpt}});
}

std::string Lookups::pega_nome_proced(const std::string& procedimento, const std::string& cmpt) {
    return lookup(statement("select no_procedimento from tu_procedimento where \n"
                  "co_procedimento  = :pcod and \n"
                  "dt_inicio_vigencia <= :pcmpt and\n"
                  "dt_fim_vigencia >= :pcmpt"),
                  {{"pcod", procedimento}, {"pcmpt", cmpt}});
}

std::string Lookups::Pega_razao_ha(const std::string& oeGestor, const std::string& cnes, const std::string& cmpt) {
    return lookup(statement("select ha_razao from tb_ha where ha_oe_gestor = :poe_gestor and ha_cnes = :pCNES and "
                  "ha_cmpt_ini <= :pcmpt and ha_cmpt_fim >= :pcmpt"),
                  {{"poe_gestor", oeGestor}, {"pCNES", cnes}, {"pcmpt", cmpt}});
}

std::string Lookups::Pega_descricao_tc(const std::string& oeGestor, const std::string& ident, const std::string& doc,
                                       const std::string& cmpt) {
    std::string v;
    if (first(statement("select prest_descricao from tb_prestador where prest_oe_gestor = :poe_gestor and "
              "prest_cmpt_ini <= :pcmpt and prest_cmpt_fim >= :pcmpt and prest_ident = :pident and prest_doc = :pdoc"),
              {{"poe_gestor", oeGestor}, {"pcmpt", cmpt}, {"pident", ident}, {"pdoc", doc}}, v))
        return v;
    // Falls back to the hospital whose CNES is characters 9 to 15 of the document.
    return Pega_razao_ha(oeGestor, part(doc, 9, 15), cmpt);
}

std::string Lookups::pega_nome_tc_cnpj(const std::string& ident, const std::string& doc, const std::string& oeGestor,
                                       const std::string& cnes, const std::string& cmpt) {
    std::string v;
    if (first(statement("select prest_descricao from tb_prestador where prest_ident = :ptcin and\n"
              "prest_doc =  :ptcid and prest_cmpt_ini <= :pcmpt and\n"
              "prest_cmpt_fim >= :pcmpt\n"
              "and prest_oe_gestor = :pgestor"),
              {{"ptcin", ident}, {"ptcid", doc}, {"pcmpt", cmpt}, {"pgestor", oeGestor}}, v))
        return v;

    db::Statement& st = statement(
                     "select ha_cnpj, ha_cnpj_mantenedora, ha_razao from tb_ha where \n"
                     "ha_cnes = :pcnes and ha_cmpt_ini <= :pcmpt and ha_cmpt_fim >= :pcmpt\n"
                     "and ha_oe_gestor = :pgestor");
    // Bound directly, not through first, because three columns of the row are read. A truncation
    // error here is not caught.
    st.set("pcnes", cnes).set("pcmpt", cmpt).set("pgestor", oeGestor);
    auto rs = st.open();
    // No hospital for that CNES, competência and gestor gives not found.
    if (!rs.next()) return kNaoEncontrado;
    // The 14-digit CNPJ inside the 15-character document.
    const std::string d = part(doc, 2, 15);
    const std::string razao = rs.text("HA_RAZAO");
    // Stored CNPJs are right-trimmed before comparing. The maintainer is tried first, giving
    // "MANTENEDORA DE " and the name.
    if (!d.empty() && rtrim(rs.text("HA_CNPJ_MANTENEDORA")) == d) return "MANTENEDORA DE " + razao;
    if (!d.empty() && rtrim(rs.text("HA_CNPJ")) == d) return razao;
    // With ident "5" the hospital's name is given even when neither CNPJ matches.
    if (ident == "5") return razao;
    return kNaoEncontrado;
}

} // namespace zav::shell
