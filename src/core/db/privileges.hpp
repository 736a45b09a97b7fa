#pragma once
// Database logins and their rights on one database, as the installers set them.
#include <string>

namespace zav::db {

class Session;

// Whether a name stands in SQL text as it is (dialect 1 has no quoted identifiers): a letter,
// then upper-case letters, digits, '_' or '$', at most 31 characters.
bool plainIdentifier(const std::string& name);

// The name of a login as it goes into GRANT and CREATE USER: upper case, a letter then letters,
// digits or '_'; any other name, SYSDBA and PUBLIC are refused naming `what` ("o usuário de
// consulta").
std::string loginIdentifier(const std::string& name, const std::string& what);

// Revokes, privilege by privilege, every right the user holds on the database of the
// administrator's session ("revoke all on all" opens the server's security database, which an
// installation with the embedded engine alone does not have); falls back to "revoke all on
// all" for a right of another kind. Not committed.
void revokeEveryPrivilege(Session& admin, const std::string& user);

} // namespace zav::db
