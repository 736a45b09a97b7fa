#pragma once
// The database login the programs attach with through a server. Stations never hold the
// server's SYSDBA password: the installers (init-db, release --install), run by the
// administrator as SYSDBA, create this login with the rights the programs use and no others,
// and write the stations' settings file naming it.
#include <filesystem>
#include <string>

namespace zav::db {
class Session;
}

namespace zav::access {

inline constexpr const char* kLoginProgramas = "ZAVDTS";

struct LoginProgramas {
    std::string nome = kLoginProgramas;
    std::string senha;
};

// On a session of the server's administrator: creates the login in the server's users (or sets
// its password) and leaves it, on this database, exactly SELECT, INSERT, UPDATE and DELETE on
// every table, SELECT on every view, EXECUTE on every procedure and USAGE on every sequence;
// whatever else it held is revoked. It may not change the layout (no DDL). Commits.
void instalaLoginProgramas(db::Session& admin, const LoginProgramas& login);

// What the installers run on a database reached through a server: the login above with the
// password of the stations' settings file `arquivo` when that file already names this database
// and the login (stations set up before keep working), else a new password; then the file is
// written (readable by its owner only) naming the server, the database, the login and its
// password. A settings file that names another database is left as it is and the stations'
// file is written beside it as "estacao-zavdts.ibb". Answers the file written.
std::filesystem::path instalaLoginEstacoes(db::Session& admin, const std::filesystem::path& arquivo);

} // namespace zav::access
