/*
 * Sets up and repairs the application's administrator outside any log-on, working directly on a
 * db::Session. createAdministrator checks the name, looks up the application and refuses a second
 * administrator, then writes in one transaction. The other two functions read the administrator
 * through a query that must give exactly one row, then test or replace his stored password. Every
 * password written passes through hashPassword first, and isOldFormPassword decides which stored
 * values count as kept from the earlier program.
 */
#include "access/users.hpp"

#include "access/passwords.hpp"
#include "db/charset.hpp"
#include "db/session.hpp"
#include "error.hpp"
#include "util/text.hpp"

#include <cctype>

namespace zav::access {

void createAdministrator(db::Session& session, const std::string& appName, const std::string& userName,
                         const std::string& password) {
    // The name checks run before any query, so a refused name touches nothing; unstorableName must
    // answer an empty text for the name to be accepted.
    if (userName.empty()) throw Error("Nenhum Usuário foi especificado");
    if (userName.size() > 60) throw Error("O nome do usuário tem mais de 60 caracteres.");
    if (const std::string refusal = db::unstorableName(userName, "O nome do usuário"); !refusal.empty())
        throw Error(refusal);

    std::int64_t app = 0;
    {
        // Application names are matched case-insensitively, and an unknown name stops the call
        // here.
        auto rs = session.query("select IDNT from TB_CA_APP where upper(NAME) = upper(:pNAME)", {{"pNAME", appName}});
        if (!rs.next()) throw Error(appName + ": Aplicação não cadastrada");
        app = rs.integer(0);
    }
    {
        // A membership row with PRNT = -1 marks the administrator, so any such row for this
        // application refuses a new one.
        auto rs = session.query("select count(*) from TB_CA_AUSR where APPK = :pAPP and PRNT = -1", {{"pAPP", app}});
        if (rs.next() && rs.integer(0) > 0)
            throw Error(appName + ": Deve existir um, e somente um, Administrador da Aplicação");
    }
    // The hash is computed before the transaction starts, so a failure while hashing leaves
    // nothing to roll back.
    const std::string hash = hashPassword(password);
    db::Transaction& tr = session.transaction();
    try {
        std::int64_t user = 0;
        {
            // A user row already stored under this name, in any case, is reused. Only when none
            // exists is a new row made, with an identifier from GETUSRIDNT and the name as the
            // full name too.
            db::Statement st(tr, "select IDNT from TB_CA_USR where upper(NAME) = upper(:pNAME)");
            st.set("pNAME", userName);
            auto rs = st.open();
            if (rs.next()) user = rs.integer(0);
        }
        if (user == 0) {
            db::Statement gen(tr, "select IDNT from GETUSRIDNT");
            auto rs = gen.open();
            if (!rs.next()) throw Error("Gerador de usuários indisponível.");
            user = rs.integer(0);
            // The generator's result is closed before the insert runs on the same transaction.
            rs.close();
            db::Statement ins(tr, "insert into TB_CA_USR (IDNT, NAME, FULLNAME) values (:pID, :pNAME, :pFULL)");
            ins.set("pID", user).set("pNAME", userName).set("pFULL", userName);
            ins.execute();
        }
        // The membership makes him administrator: no manager (-1), type 'A', enabled 'T', created
        // by -1.
        db::Statement mem(tr, "insert into TB_CA_AUSR (APPK, USRK, PRNT, TIPO, PASS, ENAB, CRBY) "
                              "values (:pAPP, :pUSR, -1, 'A', :pPASS, 'T', -1)");
        mem.set("pAPP", app).set("pUSR", user).set("pPASS", hash);
        mem.execute();
        tr.commit();
    } catch (...) {
        tr.rollback();
        throw;
    }
}

namespace {
struct AdminRow {
    std::int64_t app = 0, user = 0;
    std::string name, pass;
};

AdminRow administrator(db::Session& session, const std::string& appName) {
    AdminRow a;
    // The join keeps only the named application's membership with PRNT = -1. No row and a second
    // row raise the same refusal, so callers always get exactly one administrator.
    auto rs = session.query("select a.IDNT, u.IDNT, u.NAME, m.PASS from TB_CA_APP a "
                            "join TB_CA_AUSR m on m.APPK = a.IDNT and m.PRNT = -1 "
                            "join TB_CA_USR u on u.IDNT = m.USRK where upper(a.NAME) = upper(:pNAME)",
                            {{"pNAME", appName}});
    if (!rs.next()) throw Error(appName + ": Deve existir um, e somente um, Administrador da Aplicação");
    a.app = rs.integer(0);
    a.user = rs.integer(1);
    a.name = util::rtrim(rs.text(2));
    a.pass = rs.text(3);
    if (rs.next()) throw Error(appName + ": Deve existir um, e somente um, Administrador da Aplicação");
    return a;
}

// Compares byte by byte through toupper, so texts of different length never match and multi-byte
// letters match only when their bytes are equal.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}
} // namespace

bool administratorHasOldFormPassword(db::Session& session, const std::string& appName) {
    return isOldFormPassword(administrator(session, appName).pass);
}

void resetOldFormAdministratorPassword(db::Session& session, const std::string& appName, const std::string& userName,
                                       const std::string& password) {
    const AdminRow a = administrator(session, appName);
    // Only the administrator's own name, in any case, is accepted, and only while his password is
    // of the old form, so a password this program hashed is never replaced here.
    if (!sameName(a.name, userName))
        throw Error("Sem log-on, somente a senha do administrador da aplicação (" + a.name + ") pode ser refeita.");
    if (!isOldFormPassword(a.pass))
        throw Error("A senha do administrador não é do programa anterior: entre como administrador para trocá-la.");
    if (password.empty()) throw Error("A nova senha do administrador não pode ser vazia.");
    // The update addresses the membership by application and user, so only this application's
    // password for him changes.
    session.exec("update TB_CA_AUSR set PASS = :pPASS where APPK = :pAPP and USRK = :pUSR",
                 {{"pPASS", hashPassword(password)}, {"pAPP", a.app}, {"pUSR", a.user}});
}

} // namespace zav::access
