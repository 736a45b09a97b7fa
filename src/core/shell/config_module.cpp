/*
 * TDMConfig runs statements on one borrowed transaction without committing them. The user events
 * wrap their statements in runEvent, which commits on success or rolls back and answers the error
 * text, so a caller learns of a failure only from the returned value.
 */
#include "shell/config_module.hpp"

#include "db/transaction.hpp"

#include <functional>

namespace zav::shell {

db::ResultSet TDMConfig::qryGeral(const std::string& sql, const db::Params& params) {
    db::Statement st(tr_, sql);
    // Each parameter is bound by name; a name the statement lacks is left to Statement::set.
    for (const auto& [name, value] : params) st.set(name, value);
    return st.open();
}

std::int64_t TDMConfig::execGeral(const std::string& sql, const db::Params& params) {
    db::Statement st(tr_, sql);
    for (const auto& [name, value] : params) st.set(name, value);
    return st.execute();
}

db::ResultSet TDMConfig::qry_TB_PR() { return qryGeral(kSqlProcessamentos); }

namespace {

std::optional<std::string> runEvent(TDMConfig& config, const std::function<void()>& statements) {
    db::Transaction& tr = config.transaction();
    try {
        statements();
        // The commit is skipped when the statements left no active transaction.
        if (tr.active()) tr.commit();
        return std::nullopt;
    } catch (const std::exception& e) {
        std::string text = e.what();
        // A rollback that also fails adds its text after " / ", so both failures reach the caller.
        try {
            if (tr.active()) tr.rollback();
        } catch (const std::exception& again) {
            text += " / " + std::string(again.what());
        }
        // Only std::exception is caught; anything else thrown propagates with the transaction as
        // it stands.
        return text;
    }
}

} // namespace

std::optional<std::string> aoTrocarNomeUsuario(TDMConfig& config, const std::string& antigo, const std::string& novo) {
    return runEvent(config, [&] {
        const db::Params p{{"pNOVO", novo}, {"pANTIGO", antigo}};
        // Both updates share the transaction, so either both renames are committed or neither is.
        config.execGeral("update TB_AUTUSR\nset AU_USRAUT = :pNOVO\nwhere AU_USRAUT = :pANTIGO", p);
        config.execGeral("update TB_AUTORIZADOR\nset AU_USUARIO = :pNOVO\nwhere AU_USUARIO = :pANTIGO", p);
    });
}

std::optional<std::string> aoTrocarTipoUsuario(TDMConfig& config, const std::string& usuario,
                                               const std::string& tipoAntigo, const std::string& tipoNovo) {
    // Only a change away from type "Z" clears the user from TB_AUTORIZADOR; any other change does
    // nothing and reports success.
    if (tipoAntigo != "Z") return std::nullopt;
    return runEvent(config, [&] {
        config.execGeral("update TB_AUTORIZADOR set AU_USUARIO = null\nwhere AU_USUARIO = :pUSUARIO",
                         {{"pUSUARIO", usuario}});
    });
}

std::optional<std::string> aoRemoverUsuario(TDMConfig& config, const std::string& usuario) {
    return runEvent(config, [&] {
        const db::Params p{{"pUSUARIO", usuario}};
        config.execGeral("delete from TB_AUTUSR\nwhere AU_USRAUT = :pUSUARIO", p);
        config.execGeral("update TB_AUTORIZADOR set AU_USUARIO = null\nwhere AU_USUARIO = :pUSUARIO", p);
    });
}

} // namespace zav::shell
