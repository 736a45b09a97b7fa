/*
 * Turns link messages into single text lines and back, and names the per-process sockets. encode
 * writes the command number, then the fields; decode reads such a line back into a Message.
 */
#include "access/program_link_protocol.hpp"

#include "access/functions.hpp"

#include <charconv>

namespace zav::access::link {

std::string encode(const Message& m) {
    std::string out = std::to_string(m.command);
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        // The first field follows a space and later ones follow kNbsp, so {7, {"a","b"}} becomes
        // "7 a" kNbsp "b"; with no fields the line is just "7".
        out += i == 0 ? std::string(" ") : std::string(kNbsp);
        out += m.fields[i];
    }
    return out;
}

std::optional<Message> decode(const std::string& line) {
    Message m;
    const auto space = line.find(' ');
    const std::string number = line.substr(0, space);
    if (number.empty()) return std::nullopt;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), m.command);
    // The whole text before the first space must be a number, so "7x a" or a line starting with a
    // space gives nothing.
    if (ec != std::errc() || p != number.data() + number.size()) return std::nullopt;
    // "7" has no fields, while "7 " has one empty field.
    if (space == std::string::npos) return m;
    const std::string rest = line.substr(space + 1);
    const std::string sep = kNbsp;
    std::size_t start = 0;
    while (true) {
        const auto at = rest.find(sep, start);
        m.fields.push_back(rest.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        // Stepping by sep.size() matters because character 160 takes two bytes in UTF-8.
        start = at + sep.size();
    }
    return m;
}

std::string socketName(std::int64_t processId) { return "zavdts-aac-" + std::to_string(processId); }

bool isSocketName(const std::string& fileName) { return fileName.rfind("zavdts-aac-", 0) == 0; }

} // namespace zav::access::link
