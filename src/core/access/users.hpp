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

} // namespace zav::access
