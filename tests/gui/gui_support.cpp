/*
 * Adds users and rights to an installation's database for the window tests; each call opens its
 * own session, reads the identifiers it needs through one-value queries and then inserts the rows.
 */
#include "gui_support.hpp"

namespace zav::test {

namespace {
// Gives the first column of the first row as an integer, or 0 when the query returns no row; the
// commit ends the read's transaction.
std::int64_t single(db::Session& s, const std::string& sql, const db::Params& p = {}) {
    auto rs = s.query(sql, p);
    const auto v = rs.next() ? rs.integer(0) : 0;
    rs.close();
    s.commit();
    return v;
}
} // namespace

std::int64_t Installation::addUser(const std::string& name, const std::string& password) const {
    db::Session s(params());
    const auto app = single(s, "select IDNT from TB_CA_APP where NAME = 'ZAVDTS'");
    const auto admin = single(s, "select IDNT from TB_CA_USR where NAME = 'Admin'");
    const auto id = single(s, "select IDNT from GETUSRIDNT");
    s.exec("insert into TB_CA_USR (IDNT, NAME, FULLNAME) values (:i, :n, :n)", {{"i", id}, {"n", name}});
    s.exec("insert into TB_CA_AUSR (APPK, USRK, PRNT, TIPO, PASS, ENAB, CRBY) values (:a, :u, :p, 'O', :pw, 'T', :p)",
           {{"a", app}, {"u", id}, {"p", admin}, {"pw", access::hashPassword(password)}});
    return id;
}

void Installation::addRight(std::int64_t user, const std::string& hint, const char* visi, const char* enab) const {
    db::Session s(params());
    const auto app = single(s, "select IDNT from TB_CA_APP where NAME = 'ZAVDTS'");
    auto h = single(s, "select IDNT from TB_CA_FNCT where HINT = :h", {{"h", hint}});
    // A hint with no function row yet (0 from single) gets a new row first, so the right always
    // has a function to point at.
    if (h == 0) {
        h = single(s, "select IDNT from GETFNCTIDNT");
        s.exec("insert into TB_CA_FNCT (IDNT, HINT) values (:i, :h)", {{"i", h}, {"h", hint}});
    }
    s.exec("insert into TB_CA_PRMT (HNTK, APPK, USRK, VISI, ENAB) values (:h, :a, :u, :v, :e)",
           {{"h", h}, {"a", app}, {"u", user}, {"v", std::string(visi)}, {"e", std::string(enab)}});
}

} // namespace zav::test
