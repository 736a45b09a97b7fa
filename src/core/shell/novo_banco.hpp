#pragma once
// A consolidated database of one's own: made new at the current version with its application
// administrator, or restored from a backup; and the rule that tells a configured database that
// is not there. The command line (init-db, restore, every log-on) and the desktop program's
// first-run window use the same functions, so they refuse the same things in the same words.
#include "db/connection.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::shell {

// Widest application user name the access tables hold.
inline constexpr std::size_t kLarguraNomeAdministrador = 60;

// "O nome do banco de dados deve conter BDDTS (por exemplo /dados/BDDTS.FDB): PATH": the
// programs open only a database whose name contains BDDTS.
std::string textoRegraBddts(const std::string& path);

// "banco de dados não encontrado: PATH".
std::string textoBancoNaoEncontrado(const std::string& connectionName);
// Whether a database on this computer (a plain path) is not there; a server's is never judged
// from here.
bool bancoNaoEncontrado(const std::string& connectionName);

// Why a new database cannot be made with these values, or nothing. `deUso` marks a refusal of
// the values themselves (the name rule, an empty or too long name), as opposed to the state of
// the computer (a folder missing, a file already there).
struct RecusaNovoBanco {
    std::string texto;
    bool deUso = true;
};
std::optional<RecusaNovoBanco> recusaNovoBanco(const std::string& connectionName, const std::string& admin,
                                               const std::string& senha);

// Creates the database `params.database` names (a path, or server:path with the server's user
// in params) at the current version, with the application administrator `admin` / `senha`
// and the query user of the deployment settings file. A local file is made under a name of
// its own beside the target and gets the target's name only when complete, so a creation that
// breaks off (an error, a signal) never leaves a half database under the name a new attempt
// needs; an existing file is never replaced. Throws zav::Error (the refusal's text, or the
// failure's). Answers whether the query user's password was written to the settings file.
// `depois`, when given, runs on the new database before it gets its name (a failure there
// removes it too).
bool criaBancoDeDados(db::ConnectParams params, const std::string& admin, const std::string& senha,
                      const std::filesystem::path& deploymentFile,
                      const std::function<void(db::Session&)>& depois = {});

// Why a restore cannot start (a name without BDDTS, the backup missing, the target's folder
// missing or the target already there), or nothing.
std::optional<std::string> recusaRestauracao(const std::string& backup, const std::string& connectionName);

// Restores a backup (.fbk) into a new database (see db::restoreDatabase). A local target is
// restored under a name of its own and gets its real name, readable by its owner only, once it
// is complete and holds a consolidated database; a restore that fails or brings anything else
// leaves nothing at the target. Each line the restore tool reports goes to `linha`. Answers the
// program version recorded in the restored database, whether it is the version of these
// programs, and the columns of an older layout that were widened.
struct BancoRestaurado {
    int versaoPrograma = 0;
    bool versaoAtual = false;
    std::vector<std::string> colunasAlargadas;  // one line each
};
BancoRestaurado restauraBanco(const std::string& backup, const db::ConnectParams& params,
                              const std::function<void(const std::string&)>& linha);

} // namespace zav::shell
