#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace zav::shell {

// The location settings file "zavdts.ibb": five lines ended by CR LF — server (empty when the
// database is on this computer), path, user, password and the server type index.
struct LocationSettings {
    std::string server;
    std::string path;
    std::string user = "sysdba";
    std::string password;
    int serverType = 0;

    // path alone when there is no server, else server + ":" + path.
    std::string connectionName() const;
    bool bdLocal() const { return server.empty(); }
};

inline constexpr const char* kLocationFileName = "zavdts.ibb";
inline constexpr const char* kDeploymentFileName = "zavdts.conf";
// The database user the query tool attaches as, unless the deployment settings name another.
inline constexpr const char* kQueryUserDefault = "ZAVCONSULTA";

// Reads the file; nothing when it does not exist or cannot be read. Missing lines read as
// empty; a fifth line that is not a number gives type 0.
std::optional<LocationSettings> readLocationSettings(const std::filesystem::path& file);
// Writes the whole file anew, readable by its owner only.
void writeLocationSettings(const std::filesystem::path& file, const LocationSettings& settings);

// Deployment values kept beside the location file in "zavdts.conf" (INI): the database
// administrator password the programs use, the supported server family and where the
// version information comes from. Missing keys keep their defaults.
struct DeploymentSettings {
    std::string adminUser = "SYSDBA";
    std::string adminPassword = "quillbarn";
    // The query tool's own database user; its password matters through a server only.
    std::string queryUser = kQueryUserDefault;
    std::string queryPassword;
    std::string serverFamilyPrefix = "LI-V3.0";   // required start of the server's version text
    std::string serverFamilyName = "Firebird 3.0";
    std::string dtsArchivePasswordHex = "7ed15040483331392a2037326b71e9";  // Latin-1 bytes, as hex
    std::string versionInfoUrl;
    std::string site;
};

DeploymentSettings readDeploymentSettings(const std::filesystem::path& file);
void writeDeploymentSettings(const std::filesystem::path& file, const DeploymentSettings& settings);

// Folder holding both files (and the version information fetched for the notice):
// 1. $ZAVDTS_HOME when set;
// 2. else the program's own folder, only when that folder already holds zavdts.ibb, belongs to
//    the user running the program and that user is not root — a private copy of the programs
//    unpacked in the user's own folder keeps its settings beside it, while an installed program
//    (in /usr/bin, owned by root) never reads or writes settings there;
// 3. else $XDG_CONFIG_HOME/zavdts, by default ~/.config/zavdts.
// The folder is not created here; the writers below create it, readable by its owner only.
std::filesystem::path settingsFolder();
// The same rule for a given program folder and user (settingsFolder(): the running program's
// folder and the user running it).
std::filesystem::path settingsFolderFor(const std::filesystem::path& programFolder, unsigned user);

// Folder holding the help page "ajuda.html" and the read-me "leiame_ZAVDTS.txt": the program's
// own folder when they are there (a build tree, a private copy), else the installed documents
// folder share/doc/zavdts under the programs' prefix (/usr/bin -> /usr/share/doc/zavdts).
std::filesystem::path documentFolderFor(const std::filesystem::path& programFolder);

} // namespace zav::shell
