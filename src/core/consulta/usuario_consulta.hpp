#pragma once
// The database user the query tool attaches as. The database itself confines the tool: this
// user may read the tables the tool shows and nothing else (no protected table, no sequence,
// no procedure), whatever text reaches the engine.
#include "db/connection.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {
class Session;
class Transaction;
}
namespace zav::shell {
struct DeploymentSettings;
}

namespace zav::consulta {

inline constexpr const char* kUsuarioConsultaPadrao = "ZAVCONSULTA";

struct UsuarioConsulta {
    std::string nome = kUsuarioConsultaPadrao;
    // Needed through a server only: an embedded attachment is not authenticated, it only
    // carries the user name whose privileges the engine enforces.
    std::string senha;
};

// The query user of the deployment settings ([database] query_user, query_password).
UsuarioConsulta usuarioConsulta(const shell::DeploymentSettings& settings);

// Whether the tool may show a table: its name starts with none of the forbidden words (the
// rule of the table list).
bool tabelaConsultavel(std::string_view table);

// The tool's own attachment: the database of the program's connection, as the query user.
db::ConnectParams conexaoConsulta(const db::ConnectParams& principal, const UsuarioConsulta& usuario);

// Confines the query user, on a session of the database's administrator: every privilege the
// user held is revoked, then it gets SELECT on each base table the tool may show. Through a
// server the user is also created in the server's users (or its password set), which needs a
// password. Commits. Safe to run again: the result is the same.
void instalaUsuarioConsulta(db::Session& admin, const UsuarioConsulta& usuario);

// Whether the query user holds any right on the database (false: never installed there).
bool usuarioConsultaInstalado(db::Transaction& tr, const std::string& nome);

// What the installers (init-db, release) run: the query user named by the deployment settings
// file, installed as above. Through a server a missing password is first generated and written
// to that file (readable by its owner only); the answer tells whether that happened.
bool instalaUsuarioConsulta(db::Session& admin, const std::filesystem::path& settingsFile);

} // namespace zav::consulta
