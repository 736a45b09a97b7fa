#pragma once
// Messages between running programs that carry access control (same desktop user): one line
// per message, "<command> <field>\xA0<field>...". Programs with the same application and user
// are partners; log-on, log-off and the user events travel between partners.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zav::access::link {

// Identification every program carrying access control answers with.
inline constexpr std::uint32_t kIdentification = 0x5A415643;  // "ZAVC"

enum Command : int {
    Identify = 0,        // answer: identification, application id, user id
    PartnerRegister = 7,
    PartnerLeft = 8,
    MaintenanceOpened = 18,
    MaintenanceClosed = 19,
    UserInserted = 51,
    UserTypeChanged = 52,
    UserNameChanged = 53,
    UserRemoved = 54,
    SwitchCheckOnIdle = 55,
};

struct Message {
    int command = 0;
    std::vector<std::string> fields;
    bool operator==(const Message&) const = default;
};

// One line (without the line end); fields separated by character 160 (UTF-8).
std::string encode(const Message& m);
// Nothing for a line that is not a message.
std::optional<Message> decode(const std::string& line);

// Name of a program's socket in the runtime folder, and whether a file name is one.
std::string socketName(std::int64_t processId);
bool isSocketName(const std::string& fileName);

} // namespace zav::access::link
