/*
 * Holds the rules of the database location dialog: which controls each option enables, the
 * settings it writes, and the connection parameters taken from those settings. It also builds the
 * messages the programs show about the location. mensagemFalhaConexao reads the settings file
 * again after a failed connection, so a local Windows-only path gets its own message instead of
 * the generic one.
 */
#include "shell/location_dialog_rules.hpp"

#include "shell/after_logon.hpp"

#include <algorithm>
#include <cctype>

namespace zav::shell {

bool caminhoContemBddts(const std::string& path) {
    // Lowercasing a copy lets "BDDTS", "BdDts" and "bddts" all match.
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("bddts") != std::string::npos;
}

bool caminhoLocalDoWindows(const LocationSettings& settings) {
    // A database on a server is never checked here.
    if (!settings.bdLocal()) return false;
    const std::string& p = settings.path;
    // The first two characters must be a letter and ':'. Any backslash also counts, which covers
    // shares. "/dados/bddts.fdb" gives false.
    const bool drive = p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
    return drive || p.find('\\') != std::string::npos;
}

std::string mensagemCaminhoDoWindows(const std::string& settingsFile, const std::string& path) {
    return "O arquivo de configuração " + settingsFile + " indica o banco de dados " + path +
           ", um caminho do Windows que não é válido neste computador. Indique o caminho do banco de dados "
           "neste computador (menu Configuração, ou zavdts-cli --db CAMINHO).";
}

std::string mensagemFalhaConexao(const std::filesystem::path& settingsFile) {
    const auto settings = readLocationSettings(settingsFile);
    // When the file cannot be read, the generic message is given.
    if (settings && caminhoLocalDoWindows(*settings)) return mensagemCaminhoDoWindows(settingsFile.string(), settings->path);
    return kMsgFalhaConexao;
}

std::string mensagemErroParametros(const DeploymentSettings& deployment) {
    return std::string("Erro nos Parâmetros.\n") + "\n" + "Verifique:\n" + " * Se o " + deployment.serverFamilyName +
           " está instalado.\n" + " * Se tem INTERBASE ativo. Neste caso desative.\n" +
           " * Se o caminho para o banco de dados esta correto.\n" +
           " * Se o usuário e a senha de acesso ao FireBird estão corretos. \n";
}

std::string opcaoTipoServidor(const DeploymentSettings& deployment) { return deployment.serverFamilyName + ".x"; }

LocationControls controlesParaOpcao(bool rede) {
    // Field order is serverEnabled, clearServer, pathEnabled, pathReadOnly.
    if (rede) return {true, false, true, false};
    return {false, true, false, true};
}

LocationSettings settingsFromDialog(bool rede, const std::string& server, const std::string& path,
                                    const std::string& user, const std::string& password, int serverType) {
    LocationSettings s;
    // With "Local" the server is written empty, whatever the field held.
    s.server = rede ? server : std::string();
    s.path = path;
    s.user = user;
    s.password = password;
    s.serverType = serverType;
    return s;
}

db::ConnectParams connectParamsFrom(const LocationSettings& settings) {
    db::ConnectParams p;
    p.database = settings.connectionName();
    p.user = settings.user;
    p.password = settings.password;
    return p;
}

} // namespace zav::shell
