#pragma once
#include "db/session.hpp"

#include <optional>
#include <string>

namespace zav::shell {

inline constexpr const char* kSqlGestores = "select GE_COD_OE, GE_NOME from TB_GESTOR";
inline constexpr const char* kSqlProcessamentos = "Select * from tb_pr order by PR_CMPT desc";

// The configuration data module: a general query on the program's transaction, used by the
// after-log-on steps and the access-control events, and the list of processed competências.
class TDMConfig {
public:
    explicit TDMConfig(db::Transaction& transaction) : tr_(transaction) {}

    // Opens a statement on the general query; callers never rely on what a previous caller left.
    db::ResultSet qryGeral(const std::string& sql, const db::Params& params = {});
    // Runs a data-changing statement on the general query (not committed here).
    std::int64_t execGeral(const std::string& sql, const db::Params& params = {});
    // Every processed competência, latest first.
    db::ResultSet qry_TB_PR();

    db::Transaction& transaction() { return tr_; }

private:
    db::Transaction& tr_;
};

// The program's side of the access-control events: the authoriser tables follow renaming,
// type change and removal of users. Each runs its statements on the general query with the
// names as parameters and commits; when a statement or the commit fails the transaction is
// rolled back and the failure's text is answered (the program does not show it).
std::optional<std::string> aoTrocarNomeUsuario(TDMConfig& config, const std::string& antigo, const std::string& novo);
std::optional<std::string> aoTrocarTipoUsuario(TDMConfig& config, const std::string& usuario,
                                               const std::string& tipoAntigo, const std::string& tipoNovo);
std::optional<std::string> aoRemoverUsuario(TDMConfig& config, const std::string& usuario);

} // namespace zav::shell
