#include "consulta/usuario_consulta.hpp"

#include "access/passwords.hpp"
#include "consulta/consulta_bd.hpp"
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "error.hpp"
#include "shell/settings.hpp"

#include <cctype>
#include <map>

namespace zav::consulta {

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A name that stands in SQL text as it is (dialect 1 has no quoted identifiers).
bool identificadorSimples(std::string_view n) {
    bool ok = !n.empty() && n.size() <= 31 && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n) ok = ok && (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    return ok;
}

// The user name goes into GRANT and CREATE USER as an identifier: only a plain one is taken.
std::string identificador(const std::string& nome) {
    const std::string n = upper(nome);
    bool ok = !n.empty() && n.size() <= 31 && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) throw Error("Nome inválido para o usuário de consulta: " + nome);
    if (n == "SYSDBA" || n == "PUBLIC") throw Error("O usuário de consulta não pode ser " + n + ".");
    return n;
}

} // namespace

UsuarioConsulta usuarioConsulta(const shell::DeploymentSettings& settings) {
    UsuarioConsulta u;
    if (!settings.queryUser.empty()) u.nome = settings.queryUser;
    u.senha = settings.queryPassword;
    return u;
}

bool tabelaConsultavel(std::string_view table) {
    const std::string t = upper(table);
    for (const auto& w : palavrasProibidas())
        if (t.compare(0, w.size(), w) == 0) return false;
    return true;
}

db::ConnectParams conexaoConsulta(const db::ConnectParams& principal, const UsuarioConsulta& usuario) {
    db::ConnectParams p = principal;
    p.user = identificador(usuario.nome);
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
    db::Transaction& tr = admin.transaction();
    // What the user holds is revoked privilege by privilege: "revoke all on all" opens the
    // security database, which an installation with the embedded engine alone does not have.
    std::vector<std::string> revogar;
    bool outros = false;
    {
        auto rs = admin.query("select trim(rdb$privilege), trim(rdb$relation_name), rdb$object_type "
                              "from rdb$user_privileges where rdb$user = :u and rdb$user_type = 8",
                              {{"u", nome}});
        while (rs.next()) {
            const std::string priv = rs.text(0), objeto = rs.text(1);
            const auto tipo = rs.integer(2);
            if (!identificadorSimples(objeto)) {
                outros = true;
                continue;
            }
            static const std::map<std::string, std::string> tabela = {
                {"S", "select"}, {"I", "insert"}, {"U", "update"}, {"D", "delete"}, {"R", "references"}};
            if (tipo == 0 && tabela.count(priv))
                revogar.push_back("revoke " + tabela.at(priv) + " on " + objeto + " from " + nome);
            else if (tipo == 5 && priv == "X")
                revogar.push_back("revoke execute on procedure " + objeto + " from " + nome);
            else if (tipo == 14 && priv == "G")
                revogar.push_back("revoke usage on generator " + objeto + " from " + nome);
            else
                outros = true;
        }
    }
    for (const auto& r : revogar) db::Statement(tr, r, db::ParamStyle::None).execute();
    if (outros) db::Statement(tr, "revoke all on all from " + nome, db::ParamStyle::None).execute();
    for (const auto& t : tabelas)
        if (tabelaConsultavel(t) && identificadorSimples(t))
            db::Statement(tr, "grant select on " + t + " to " + nome, db::ParamStyle::None).execute();
    admin.commit();
}

bool instalaUsuarioConsulta(db::Session& admin, const std::filesystem::path& settingsFile) {
    shell::DeploymentSettings settings = shell::readDeploymentSettings(settingsFile);
    const bool criar = db::isRemoteName(admin.connection().params().database) && settings.queryPassword.empty();
    if (criar) {
        settings.queryPassword = access::generatePassword(24);
        shell::writeDeploymentSettings(settingsFile, settings);
    }
    instalaUsuarioConsulta(admin, usuarioConsulta(settings));
    return criar;
}

} // namespace zav::consulta
