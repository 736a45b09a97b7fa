#pragma once
#include <string>

namespace zav::db {
class Session;
}

namespace zav::access {

inline constexpr const char* kAppName = "ZAVDTS";

// Registers the application's single administrator (type "A", created under nobody): the
// user row, his membership of the application with the hashed password. Refused when the
// application already has an administrator or is not registered.
void createAdministrator(db::Session& session, const std::string& appName, const std::string& userName,
                         const std::string& password);

// Whether the application's administrator still has a password kept from the earlier program
// (one nobody can log on with).
bool administratorHasOldFormPassword(db::Session& session, const std::string& appName);

// Gives the application's administrator a new password without a log-on, for the one case where
// nobody can log on to give it: his stored password was kept from the earlier program. The
// caller reaches the database with the database administrator's own credentials. Refused when
// the user is not the administrator or his password is already ours.
void resetOldFormAdministratorPassword(db::Session& session, const std::string& appName, const std::string& userName,
                                       const std::string& password);

} // namespace zav::access
