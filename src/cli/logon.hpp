#pragma once
#include "access/access_control.hpp"
#include "cli_context.hpp"

#include <memory>
#include <string>

namespace zav::cli {

// The application user logged on for one command.
struct Logon {
    std::unique_ptr<access::AccessControl> control;
    std::string password;  // as typed, kept for a change of the user's own password
};

// Logs the application user on before a command touches data. The user comes from --user
// (before or after the command name) or ZAVDTS_USER, the password from the first line of
// --password-file or ZAVDTS_PASSWORD_FILE (no file: an empty password). A refused log-on is a
// Failure with the refusal's text and exit code 3. When `function` is given and controlled,
// the user must have it visible and enabled.
Logon logOn(Context& ctx, const char* function = nullptr);

} // namespace zav::cli
