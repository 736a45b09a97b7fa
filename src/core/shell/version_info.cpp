/*
 * Parses the fixed-offset version lines of the version-information file and gathers the text under
 * every line of the given competência that is newer than the running program. It then wraps that
 * text in the notice. parseVersionLine recognises lines by the key, newerVersionsText walks the
 * content line by line and decides which text to keep, and checaversaoinfo reads the file and
 * joins the two.
 */
#include "shell/version_info.hpp"

#include "error.hpp"
#include "util/files.hpp"

namespace zav::shell {

namespace {
bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

std::optional<VersionLine> parseVersionLine(std::string_view line) {
    // The key is checked before line endings are stripped; any line not starting with it is
    // ordinary text.
    if (line.substr(0, kVersionLineKey.size()) != kVersionLineKey) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const std::string_view cmpt = line.size() >= 22 ? line.substr(16, 6) : std::string_view{};
    const std::string_view ver = line.size() >= 26 ? line.substr(22, 4) : std::string_view{};
    // A line with the key but fewer than 26 characters gets an empty field here and is rejected.
    // The exception also leaves newerVersionsText and checaversaoinfo.
    if (!digits(cmpt) || !digits(ver))
        throw Error("'" + std::string(line) + "' não é uma linha de versão válida.");
    VersionLine v;
    v.cmpt = std::string(cmpt);
    v.major = std::string(ver.substr(0, 2));
    v.minor = std::string(ver.substr(2, 2));
    // The four digits read as one number: "0460" gives major "04", minor "60" and version 460.
    v.version = std::stoi(std::string(ver));
    return v;
}

std::optional<std::string> newerVersionsText(std::string_view content, std::string_view cmpt, int programVersion) {
    bool collecting = false;
    bool newer = false;
    std::string text;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        // After the last line, pos passes the end and the loop stops. A final line feed gives no
        // extra empty line.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const auto v = parseVersionLine(line)) {
            // Every version line ends the previous block. Text under a line of another competência
            // or of an older version is dropped until the next newer line.
            collecting = false;
            if (v->cmpt == cmpt && v->version > programVersion) {
                collecting = true;
                newer = true;
                text += "Versão : " + v->major + "." + v->minor + "\n";
            }
        } else if (collecting) {
            text += std::string(line) + "\n";
        }
    }
    if (!newer) return std::nullopt;
    return text;
}

std::string versionNotice(const std::string& site, const std::string& collected) {
    return "ATENÇÃO:\nEXISTE NOVA VERSÃO DO SISTEMA DISPONÍVEL NO SITE DO ZAVD \n(" + site + ")\n\n" + collected;
}

std::optional<std::string> checaversaoinfo(const std::filesystem::path& file, const std::string& site,
                                           std::string_view cmpt, int programVersion) {
    std::error_code ec;
    // A missing file means no notice. A file that exists but cannot be read raises zav::Error from
    // readFile.
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const auto collected = newerVersionsText(util::readFile(file), cmpt, programVersion);
    if (!collected) return std::nullopt;
    return versionNotice(site, *collected);
}

} // namespace zav::shell
