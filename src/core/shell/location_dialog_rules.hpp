#pragma once
// Rules of the database location dialog and of the connection the programs make from the
// location settings: which controls the option enables, the path check and the messages.
#include "db/connection.hpp"
#include "shell/settings.hpp"

#include <string>

namespace zav::shell {

inline constexpr const char* kCaptionConfiguracao = "Configuração da Base de Dados";
inline constexpr const char* kMsgBddtsNaoEncontrado = " BDDTS.FDB nao encontrado! ";

// Whether the path names the consolidated database: it contains "bddts" in any case.
bool caminhoContemBddts(const std::string& path);

// Whether settings name a database on this computer by a path only Windows has: a drive letter
// ("C:\DADOS\BDDTS.FDB", "C:/DADOS/..."), a network share ("\\SERVIDOR\...") or backslashes
// between folders. An old station's settings file carries such paths; the engine cannot open
// them here. A path on a server ("servidor:C:\...") is the server's business and is not one.
bool caminhoLocalDoWindows(const LocationSettings& settings);

// What the programs say about such settings: the file, the path, why it cannot be used and
// what to do.
std::string mensagemCaminhoDoWindows(const std::string& settingsFile, const std::string& path);

// What a program says when it could not connect with the settings of `settingsFile`: the
// message above for a Windows path, else "Falha na conexão com o Banco de Dados.".
std::string mensagemFalhaConexao(const std::filesystem::path& settingsFile);

// "Erro nos Parâmetros." and the list of things to verify, each line ended by a line feed;
// the server line names the supported server family.
std::string mensagemErroParametros(const DeploymentSettings& deployment);

// Caption of the server-type option: the supported family.
std::string opcaoTipoServidor(const DeploymentSettings& deployment);

// Controls of the dialog for the chosen option: "Rede" enables the server and lets the path be
// typed; "Local" empties and disables the server and leaves the path to the file chooser.
struct LocationControls {
    bool serverEnabled = false;
    bool clearServer = true;
    bool pathEnabled = false;
    bool pathReadOnly = true;
};
LocationControls controlesParaOpcao(bool rede);

// The settings the dialog writes: the server only with "Rede".
LocationSettings settingsFromDialog(bool rede, const std::string& server, const std::string& path,
                                    const std::string& user, const std::string& password, int serverType);

// Connection parameters of the program's database from the settings file: the connection
// name, "user_name" from line 3 and "password" from line 4.
db::ConnectParams connectParamsFrom(const LocationSettings& settings);

} // namespace zav::shell
