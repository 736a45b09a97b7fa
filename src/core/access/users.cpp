#include "access/users.hpp"

#include "access/passwords.hpp"
#include "db/session.hpp"
#include "error.hpp"

namespace zav::access {

void createAdministrator(db::Session& session, const std::string& appName, const std::string& userName,
                         const std::string& password) {
    if (userName.empty()) throw Error("Nenhum Usuário foi especificado");
    if (userName.size() > 60) throw Error("O nome do usuário tem mais de 60 caracteres.");

    std::int64_t app = 0;
    {
        auto rs = session.query("select IDNT from TB_CA_APP where upper(NAME) = upper(:pNAME)", {{"pNAME", appName}});
        if (!rs.next()) throw Error(appName + ": Aplicação não cadastrada");
        app = rs.integer(0);
    }
    {
        auto rs = session.query("select count(*) from TB_CA_AUSR where APPK = :pAPP and PRNT = -1", {{"pAPP", app}});
        if (rs.next() && rs.integer(0) > 0)
            throw Error(appName + ": Deve existir um, e somente um, Administrador da Aplicação");
    }
    const std::string hash = hashPassword(password);
    db::Transaction& tr = session.transaction();
    try {
        std::int64_t user = 0;
        {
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
            rs.close();
            db::Statement ins(tr, "insert into TB_CA_USR (IDNT, NAME, FULLNAME) values (:pID, :pNAME, :pFULL)");
            ins.set("pID", user).set("pNAME", userName).set("pFULL", userName);
            ins.execute();
        }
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

} // namespace zav::access
