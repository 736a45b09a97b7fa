/*
 * Creates or updates a database login for the programs, takes away all its privileges, and grants
 * it the operations that fit each kind of user object. It then commits. instalaLoginEstacoes
 * splits the connected database into server and path, reuses the password of a settings file that
 * already names this database, installs the login, and then writes the settings file.
 */
#include "access/login_programas.hpp"

#include "access/passwords.hpp"
#include "db/privileges.hpp"
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "error.hpp"
#include "shell/settings.hpp"

#include <cctype>
#include <vector>

namespace fs = std::filesystem;

namespace zav::access {

void instalaLoginProgramas(db::Session& admin, const LoginProgramas& login) {
    // The name is pasted into the statements as text, so it goes through db::loginIdentifier
    // first; the password is sent as a SQL literal.
    const std::string nome = db::loginIdentifier(login.nome, "o login dos programas");
    if (login.senha.empty()) throw Error("Falta a senha do login dos programas.");
    if (!db::isRemoteName(admin.connection().params().database))
        throw Error("O login dos programas só existe num banco de dados acessado por um servidor.");
    // Because of "create or alter", running this again resets the password of an existing login.
    admin.execRaw("create or alter user " + nome + " password " + db::sqlLiteral(login.senha));

    struct Objeto {
        std::string nome;
        int tipo;  // 0 table, 1 view, 5 procedure, 14 sequence
    };
    std::vector<Objeto> objetos;
    {
        // Tables are returned as 0, views (with view BLR) as 1, procedures as 5 and generators as
        // 14. trim removes the padding of the system-table names.
        auto rs = admin.query(
            "select trim(rdb$relation_name), iif(rdb$view_blr is null, 0, 1) from rdb$relations "
            "where coalesce(rdb$system_flag, 0) = 0 "
            "union all select trim(rdb$procedure_name), 5 from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 "
            "union all select trim(rdb$generator_name), 14 from rdb$generators where coalesce(rdb$system_flag, 0) = 0");
        while (rs.next()) objetos.push_back({rs.text(0), static_cast<int>(rs.integer(1))});
    }
    // Revoking first means the grants that follow reflect only the objects that exist now.
    db::revokeEveryPrivilege(admin, nome);
    db::Transaction& tr = admin.transaction();
    for (const auto& o : objetos) {
        // Names go into the grants unquoted, so any name that plainIdentifier rejects stops the
        // whole install before the commit.
        if (!db::plainIdentifier(o.nome)) throw Error("Objeto do banco de dados com nome fora do padrão: " + o.nome);
        std::string grant;
        switch (o.tipo) {
        case 0: grant = "grant select, insert, update, delete on " + o.nome; break;
        case 1: grant = "grant select on " + o.nome; break;
        case 5: grant = "grant execute on procedure " + o.nome; break;
        // Type 14, and any other type, is treated as a generator.
        default: grant = "grant usage on generator " + o.nome; break;
        }
        db::Statement(tr, grant + " to " + nome, db::ParamStyle::None).execute();
    }
    admin.commit();
}

fs::path instalaLoginEstacoes(db::Session& admin, const fs::path& arquivo) {
    const std::string database = admin.connection().params().database;
    // "srv:/dados/z.fdb" gives server "srv" and path "/dados/z.fdb". Without a ':', both take the
    // whole name, since npos + 1 wraps to 0.
    const auto sep = database.find(':');
    shell::LocationSettings estacao;
    estacao.server = database.substr(0, sep);
    estacao.path = database.substr(sep + 1);
    estacao.user = kLoginProgramas;
    fs::path destino = arquivo;
    auto atual = shell::readLocationSettings(arquivo);
    // A file for another database is kept, and the settings go to "estacao-zavdts.ibb" beside it
    // instead. If that file also names another database, it is overwritten with a new password.
    if (atual && atual->connectionName() != database) {
        destino = arquivo.parent_path() / "estacao-zavdts.ibb";
        atual = shell::readLocationSettings(destino);
        if (atual && atual->connectionName() != database) atual.reset();
    }
    if (atual) {
        estacao.serverType = atual->serverType;
        std::string usuario = atual->user;
        for (auto& c : usuario) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The password is reused only when the stored user, upper-cased, equals kLoginProgramas,
        // so stations keep working after a reinstall.
        if (usuario == kLoginProgramas) estacao.password = atual->password;
    }
    if (estacao.password.empty()) estacao.password = generatePassword(24);
    // The login is installed before the file is written, so a failed install leaves the settings
    // file untouched.
    instalaLoginProgramas(admin, LoginProgramas{estacao.user, estacao.password});
    shell::writeLocationSettings(destino, estacao);
    return destino;
}

} // namespace zav::access
