/*
 * Reads and writes the two settings files and chooses the folder that holds them. The location
 * file is five plain lines with CR LF endings. The deployment file is INI text whose sections and
 * keys come from the kKeys table, which both the reader and the writer walk, so one entry adds a
 * key to both. Both writers create the folder when it is missing and write through
 * util::writeFileAtomically with owner-only permissions. settingsFolderFor picks the folder from
 * environment variables, from the ownership of the program folder or from the home folder.
 */
#include "shell/settings.hpp"

#include "db/charset.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::shell {

std::string LocationSettings::connectionName() const { return server.empty() ? path : server + ":" + path; }

std::optional<LocationSettings> readLocationSettings(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Lines left unread stay empty and are still assigned below, so a short file gives an empty
    // user rather than the struct's default.
    std::string lines[5];
    for (auto& l : lines) {
        if (!std::getline(in, l)) break;
        // Binary mode keeps the CR of a CR LF ending, so it is dropped here before the text is
        // converted.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // An old station's file was written in the Windows code page.
        l = db::utf8OrCp1252(l);
    }
    LocationSettings s;
    s.server = lines[0];
    s.path = lines[1];
    s.user = lines[2];
    s.password = lines[3];
    s.serverType = 0;
    try {
        std::size_t used = 0;
        // stoi skips leading blanks and stops at the first non-digit. Requiring every character to
        // be consumed makes "3x" give 0, while " 3" gives 3; an empty or out-of-range line throws
        // and also gives 0.
        const int v = std::stoi(lines[4], &used);
        if (used == lines[4].size()) s.serverType = v;
    } catch (...) {
        s.serverType = 0;
    }
    return s;
}

namespace {
// The settings folder may not exist yet on a first run (~/.config/zavdts): made private.
void makeFolderFor(const fs::path& file) {
    const fs::path dir = file.parent_path();
    // A bare file name has no folder to make.
    if (dir.empty()) return;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return;
    fs::create_directories(dir, ec);
    // Failures are left silent here, and the write that follows fails with its own error. Only the
    // last folder of the path is restricted to its owner, and only when it is newly made.
    if (!ec) fs::permissions(dir, fs::perms::owner_all, ec);
}
} // namespace

void writeLocationSettings(const fs::path& file, const LocationSettings& s) {
    makeFolderFor(file);
    std::string out;
    // Each field ends in CR LF, the layout readLocationSettings expects.
    out += s.server + "\r\n";
    out += s.path + "\r\n";
    out += s.user + "\r\n";
    out += s.password + "\r\n";
    out += std::to_string(s.serverType) + "\r\n";
    util::writeFileAtomically(file, out, true);
}

namespace {
using util::trim;

// One INI key: its section, its name and, as a pointer to member, the DeploymentSettings string it
// fills.
struct Key {
    const char* section;
    const char* name;
    std::string DeploymentSettings::*field;
};

// The writer opens a new section whenever the section changes, so keys of one section must stay
// next to each other or the header repeats.
const Key kKeys[] = {
    {"database", "admin_user", &DeploymentSettings::adminUser},
    {"database", "admin_password", &DeploymentSettings::adminPassword},
    {"database", "query_user", &DeploymentSettings::queryUser},
    {"database", "query_password", &DeploymentSettings::queryPassword},
    {"database", "server_family_prefix", &DeploymentSettings::serverFamilyPrefix},
    {"database", "server_family_name", &DeploymentSettings::serverFamilyName},
    {"import", "dts_password_hex", &DeploymentSettings::dtsArchivePasswordHex},
    {"updates", "version_info_url", &DeploymentSettings::versionInfoUrl},
    {"updates", "site", &DeploymentSettings::site},
};
} // namespace

DeploymentSettings readDeploymentSettings(const fs::path& file) {
    DeploymentSettings s;
    std::ifstream in(file);
    if (!in) return s;
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        // Comments are whole lines only; a # after a value stays part of the value.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // Lines before the first header have an empty section and match no key.
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string k = trim(line.substr(0, eq));
        const std::string v = trim(line.substr(eq + 1));
        for (const auto& key : kKeys)
            if (section == key.section && k == key.name) s.*key.field = v;
    }
    return s;
}

void writeDeploymentSettings(const fs::path& file, const DeploymentSettings& s) {
    std::ostringstream out;
    out << "# Deployment values of the DTS consolidation programs.\n";
    std::string section;
    for (const auto& key : kKeys) {
        if (section != key.section) {
            section = key.section;
            out << "\n[" << section << "]\n";
        }
        // Every key is written, defaults included, so reading the file back gives the same values.
        out << key.name << " = " << s.*key.field << "\n";
    }
    makeFolderFor(file);
    util::writeFileAtomically(file, out.str(), true);
}

namespace {
fs::path homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    // When HOME is unset or empty, the home folder from the real user's password entry is used,
    // then the temporary folder as a last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

// A private copy of the programs: the folder holds a settings file and is the user's own.
bool ownSettingsBesideProgram(const fs::path& programFolder, unsigned user) {
    // Root never keeps settings beside the program, whatever the folder holds.
    if (programFolder.empty() || user == 0) return false;
    struct stat st{};
    // The folder itself must belong to the given user; stat follows a symlinked folder to its
    // target.
    if (::stat(programFolder.c_str(), &st) != 0 || st.st_uid != user) return false;
    std::error_code ec;
    return fs::is_regular_file(programFolder / kLocationFileName, ec);
}
} // namespace

fs::path settingsFolderFor(const fs::path& programFolder, unsigned user) {
    // Any non-empty value counts, relative ones too.
    if (const char* h = std::getenv("ZAVDTS_HOME"); h && *h) return h;
    if (ownSettingsBesideProgram(programFolder, user)) return programFolder;
    // Only an absolute XDG_CONFIG_HOME counts, as the freedesktop rules say.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return fs::path(x) / "zavdts";
    return homeFolder() / ".config" / "zavdts";
}

// The running program's folder and the real user id feed the rule.
fs::path settingsFolder() { return settingsFolderFor(util::programFolder(), ::getuid()); }

fs::path documentFolderFor(const fs::path& programFolder) {
    std::error_code ec;
    // For a program folder of /opt/z/bin without the help page in it, the answer is
    // /opt/z/share/doc/zavdts.
    if (fs::exists(programFolder / "ajuda.html", ec)) return programFolder;
    return programFolder.parent_path() / "share" / "doc" / "zavdts";
}

} // namespace zav::shell
