#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zav::shell {

inline constexpr const char* kVersionInfoFile = "zavdtsinfo.txt";
inline constexpr std::string_view kVersionLineKey = "zavdtsversaoinfo";

// Layout of the version-information file. A version line is
//
//     zavdtsversaoinfoAAAAMMVVVV[anything]
//
// the 16-character key at the start, then at offsets 16-21 (counted from 0) the competência
// AAAAMM and at offsets 22-25 the program version as four digits, two for the major part and
// two for the minor part ("0460" is 4.60). Every other line is text belonging to the last
// version line before it. Lines may end in LF or CR LF.
struct VersionLine {
    std::string cmpt;
    std::string major;  // two digits
    std::string minor;  // two digits
    int version = 0;    // major * 100 + minor
};

// The fields of a version line; nothing for a line without the key. A line with the key whose
// competência or version is missing or not made of digits raises zav::Error.
std::optional<VersionLine> parseVersionLine(std::string_view line);

// Collects the text of every version line of the build's competência whose version is newer
// than the program's; nothing when no such line exists. The text holds "Versão : 04.60" and
// the lines that follow it, each ended by a line feed.
std::optional<std::string> newerVersionsText(std::string_view content, std::string_view cmpt, int programVersion);

// The notice shown after log-on: "ATENÇÃO:", the announcement, the site in parentheses, a
// blank line and the collected text.
std::string versionNotice(const std::string& site, const std::string& collected);

// Reads the fetched file and answers the notice to show, or nothing (no file, nothing newer).
std::optional<std::string> checaversaoinfo(const std::filesystem::path& file, const std::string& site,
                                           std::string_view cmpt, int programVersion);

} // namespace zav::shell
