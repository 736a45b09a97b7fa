/*
 * Gives report display names from the database once per key: each method looks its key up in one
 * shared map, asks only when the key was just inserted, and stores the trimmed answer. A
 * one-letter prefix per kind keeps equal codes of different kinds apart, and "|" joins the parts
 * of compound keys. Returned references stay valid as the map grows, since its elements do not
 * move. Lookups use the competência given at construction.
 */
#include "reports/framework/name_cache.hpp"

#include "db/statement.hpp"
#include "reports/framework/report_run.hpp"
#include "schema/hospital_key.hpp"

#include <optional>

namespace zav::reports {

const std::string& NameCache::gestor(const std::string& code) {
    // try_emplace inserts an empty entry only for a new key, and fresh says the database must be
    // asked; a repeated code costs one hash lookup.
    auto [it, fresh] = cache_.try_emplace("G" + code);
    if (fresh) it->second = trim(lookups_.pega_nome_gestor(code));
    return it->second;
}

const std::string& NameCache::municipio(const std::string& code) {
    auto [it, fresh] = cache_.try_emplace("M" + code);
    if (fresh) it->second = trim(lookups_.Pega_nome_mun(code));
    return it->second;
}

const std::string& NameCache::hospital(const std::string& gestor, const std::string& cnes) {
    auto [it, fresh] = cache_.try_emplace("H" + schema::chaveHospital(gestor, cnes));
    if (fresh) it->second = trim(lookups_.Pega_razao_ha(gestor, cnes, cmpt_));
    return it->second;
}

const std::string& NameCache::procedimento(const std::string& code) {
    auto [it, fresh] = cache_.try_emplace("R" + code);
    if (fresh) it->second = trim(lookups_.pega_nome_proced(code, cmpt_));
    return it->second;
}

const std::string& NameCache::prestador(const std::string& gestor, const std::string& ident, const std::string& doc) {
    auto [it, fresh] = cache_.try_emplace("P" + gestor + "|" + ident + "|" + doc);
    if (fresh) it->second = trim(lookups_.Pega_descricao_tc(gestor, ident, doc, cmpt_));
    return it->second;
}

const std::string& NameCache::terceiro(const std::string& ident, const std::string& doc, const std::string& gestor,
                                const std::string& cnes) {
    auto [it, fresh] = cache_.try_emplace("T" + ident + "|" + doc + "|" + gestor + "|" + cnes);
    if (fresh) it->second = trim(lookups_.pega_nome_tc_cnpj(ident, doc, gestor, cnes, cmpt_));
    return it->second;
}

const std::string& NameCache::codigo(const std::string& table, const std::string& item) {
    // The key keeps the item untrimmed while the query binds it trimmed, so "12 " and "12" are
    // cached apart with the same answer.
    auto [it, fresh] = cache_.try_emplace("C" + table + "|" + item);
    if (fresh) {
        // Prepared on the first uncached code and rebound for each later one; pcmpt bounds the
        // competência on both sides.
        if (!codigo_)
            codigo_ = std::make_shared<db::Statement>(
                tr_, "select c_d_descricao from tb_c_d where c_d_cod_tab = :pCODTAB and c_d_cod_item = :pCODITEM"
                     " and c_d_cmpt_ini <= :pcmpt and c_d_cmpt_fim >= :pcmpt");
        db::Statement& st = *codigo_;
        st.set("pCODTAB", table).set("pCODITEM", trim(item)).set("pcmpt", cmpt_);
        auto rs = st.open();
        // No matching row caches an empty description, so an unknown code is not queried again.
        it->second = rs.next() ? trim(rs.text(0)) : std::string();
        rs.close();
    }
    return it->second;
}

const std::string& NameCache::cid(const std::string& code) {
    auto [it, fresh] = cache_.try_emplace("D" + code);
    if (fresh) it->second = trim(lookups_.pega_cid_descricao(code, cmpt_));
    return it->second;
}

namespace {
// A state's code as a number; none when it is not one.
std::optional<int> codigoUf(const std::string& code) {
    const std::string c = trim(code);
    // At most four digits keeps stoi from overflowing or throwing; " 35 " trims to 35, while "SP"
    // or "" give none.
    const bool digits = !c.empty() && c.size() <= 4 && c.find_first_not_of("0123456789") == std::string::npos;
    return digits ? std::optional<int>(std::stoi(c)) : std::nullopt;
}
} // namespace

const std::string& NameCache::uf(const std::string& code) {
    auto [it, fresh] = cache_.try_emplace("U" + code);
    if (fresh) {
        const auto c = codigoUf(code);
        // A code that is not a number gets the not-found text without touching the database.
        it->second = c ? trim(lookups_.Pega_nome_uf(*c)) : std::string(shell::kNaoEncontrado);
    }
    return it->second;
}

const std::string& NameCache::siglaUf(const std::string& code) {
    auto [it, fresh] = cache_.try_emplace("S" + code);
    if (fresh) {
        const auto c = codigoUf(code);
        it->second = c ? trim(lookups_.Pega_sigla_uf(*c)) : std::string(shell::kNaoEncontrado);
    }
    return it->second;
}

} // namespace zav::reports
