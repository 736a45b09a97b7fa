/*
 * Checks login and object names for use in unquoted SQL, and strips a user's rights by reading
 * rdb$user_privileges and issuing one REVOKE per row it can name. All revokes run in the
 * administrator session's current transaction.
 */
#include "db/privileges.hpp"

#include "db/session.hpp"
#include "error.hpp"

#include <cctype>
#include <map>
#include <vector>

namespace zav::db {

bool plainIdentifier(const std::string& n) {
    // No case folding here, so "abc" fails while "A$1" passes; 31 is the length limit the header
    // gives.
    bool ok = !n.empty() && n.size() <= 31 && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n) ok = ok && (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    return ok;
}

std::string loginIdentifier(const std::string& name, const std::string& what) {
    std::string n = name;
    for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-cases first, so "consulta" becomes "CONSULTA"; unlike plainIdentifier, '$' is refused.
    bool ok = !n.empty() && n.size() <= 31 && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) throw zav::Error("Nome inválido para " + what + ": " + name);
    if (n == "SYSDBA" || n == "PUBLIC") throw zav::Error("Nome reservado, não serve para " + what + ": " + n);
    return n;
}

void revokeEveryPrivilege(Session& admin, const std::string& user) {
    Transaction& tr = admin.transaction();
    std::vector<std::string> revoke;
    bool others = false;
    {
        // The inner block ends this result set before any revoke runs on the same transaction.
        auto rs = admin.query("select trim(rdb$privilege), trim(rdb$relation_name), rdb$object_type "
                              "from rdb$user_privileges where rdb$user = :u and rdb$user_type = 8",
                              {{"u", user}});
        while (rs.next()) {
            const std::string priv = rs.text(0), object = rs.text(1);
            const auto type = rs.integer(2);
            // A name that cannot stand unquoted cannot go into a per-privilege REVOKE, so it is
            // left to the catch-all below.
            if (!plainIdentifier(object)) {
                others = true;
                continue;
            }
            static const std::map<std::string, std::string> table = {
                {"S", "select"}, {"I", "insert"}, {"U", "update"}, {"D", "delete"}, {"R", "references"}};
            // Type 0 rows map the letters S, I, U, D and R to table privileges; type 5 with X
            // becomes execute on a procedure; type 14 with G becomes usage on a generator. Any
            // other pairing sets `others`.
            if (type == 0 && table.count(priv))
                revoke.push_back("revoke " + table.at(priv) + " on " + object + " from " + user);
            else if (type == 5 && priv == "X")
                revoke.push_back("revoke execute on procedure " + object + " from " + user);
            else if (type == 14 && priv == "G")
                revoke.push_back("revoke usage on generator " + object + " from " + user);
            else
                others = true;
        }
    }
    for (const auto& r : revoke) Statement(tr, r, ParamStyle::None).execute();
    // Runs once at most, after the specific revokes, and only when some row could not be named
    // individually.
    if (others) Statement(tr, "revoke all on all from " + user, ParamStyle::None).execute();
}

} // namespace zav::db
