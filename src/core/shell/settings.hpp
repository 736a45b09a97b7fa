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

// Folder holding both files: $ZAVDTS_HOME when set, else the program's own folder.
std::filesystem::path settingsFolder();

} // namespace zav::shell
