/*
 * Sets up the restricted database user that the query tool attaches as. The settings supply its
 * name and password, and conexaoConsulta turns the program's connection parameters into the
 * tool's. instalaUsuarioConsulta, run on an administrator's session, creates the user through a
 * server, revokes its privileges and grants SELECT on each allowed base table. The settings-file
 * overload first generates and saves a missing server password, so the file and the server end up
 * with the same one.
 */
#include "consulta/usuario_consulta.hpp"

#include "access/passwords.hpp"
#include "consulta/consulta_bd.hpp"
#include "db/privileges.hpp"
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "error.hpp"
#include "shell/settings.hpp"

#include <cctype>

namespace zav::consulta {

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// The user name goes into GRANT and CREATE USER as an identifier: only a plain one is taken.
std::string identificador(const std::string& nome) { return db::loginIdentifier(nome, "o usuário de consulta"); }

} // namespace

UsuarioConsulta usuarioConsulta(const shell::DeploymentSettings& settings) {
    UsuarioConsulta u;
    // An empty query_user keeps the default name, but the password is copied even when it is
    // empty.
    if (!settings.queryUser.empty()) u.nome = settings.queryUser;
    u.senha = settings.queryPassword;
    return u;
}

bool tabelaConsultavel(std::string_view table) {
    const std::string t = upper(table);
    // The name is uppercased before the prefix test against each forbidden word.
    for (const auto& w : palavrasProibidas())
        if (t.compare(0, w.size(), w) == 0) return false;
    return true;
}

db::ConnectParams conexaoConsulta(const db::ConnectParams& principal, const UsuarioConsulta& usuario) {
    db::ConnectParams p = principal;
    p.user = identificador(usuario.nome);
    // An embedded attachment gets an empty password, while a server attachment gets the configured
    // one.
    p.password = db::isRemoteName(principal.database) ? usuario.senha : std::string();
    return p;
}

bool usuarioConsultaInstalado(db::Transaction& tr, const std::string& nome) {
    db::Statement st(tr, "select count(*) from rdb$user_privileges where rdb$user = :pUSER and "
                         "rdb$privilege = 'S' and rdb$user_type = 8");
    st.set("pUSER", identificador(nome));
    auto rs = st.open();
    return rs.next() && rs.integer(0) > 0;
}

void instalaUsuarioConsulta(db::Session& admin, const UsuarioConsulta& usuario) {
    const std::string nome = identificador(usuario.nome);
    if (db::isRemoteName(admin.connection().params().database)) {
        // This is checked before any statement runs, so a missing server password leaves the
        // database unchanged.
        if (usuario.senha.empty()) throw Error("Falta a senha do usuário de consulta (query_password).");
        admin.execRaw("create or alter user " + nome + " password " + db::sqlLiteral(usuario.senha));
    }
    std::vector<std::string> tabelas;
    {
        // Base tables only: a view reads its tables with its owner's rights.
        auto rs = admin.query("select trim(rdb$relation_name) from rdb$relations "
                              "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                              "order by rdb$relation_name");
        while (rs.next()) tabelas.push_back(rs.text(0));
    }
    // Revoking first removes rights from an earlier install or granted by hand, so only the grants
    // below remain.
    db::revokeEveryPrivilege(admin, nome);
    db::Transaction& tr = admin.transaction();
    // Table names go into the statement unquoted, so a name that is not a plain identifier is
    // skipped.
    for (const auto& t : tabelas)
        if (tabelaConsultavel(t) && db::plainIdentifier(t))
            db::Statement(tr, "grant select on " + t + " to " + nome, db::ParamStyle::None).execute();
    admin.commit();
}

bool instalaUsuarioConsulta(db::Session& admin, const std::filesystem::path& settingsFile) {
    shell::DeploymentSettings settings = shell::readDeploymentSettings(settingsFile);
    const bool criar = db::isRemoteName(admin.connection().params().database) && settings.queryPassword.empty();
    if (criar) {
        // The password is saved to the file before the install, so it is kept even if the install
        // then fails.
        settings.queryPassword = access::generatePassword(24);
        shell::writeDeploymentSettings(settingsFile, settings);
    }
    instalaUsuarioConsulta(admin, usuarioConsulta(settings));
    return criar;
}

} // namespace zav::consulta
