#pragma once
#include "db/connection.hpp"
#include "shell/controle.hpp"
#include "shell/settings.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::db {
class Transaction;
}

namespace zav::shell {

inline constexpr const char* kCaptionPrincipal = "Sistema de Consolidação de DTS";
inline constexpr const char* kCMPTAberta = "201202";
inline constexpr int kDataRelease = 20120328;  // earliest computer date (AAAAMMDD) that connects
inline constexpr const char* kServidorDesconhecido = "DESCONHECIDO";
inline constexpr const char* kMsgDataComputador = "Verifique a data do seu computador";
inline constexpr const char* kMsgFalhaConexao = "Falha na conexão com o Banco de Dados.";
inline constexpr const char* kMsgNaoProducao = "O Banco de Dados não é de produção.";

// What a menu command that needs the database says while the program has no connection:
// the reason ("" when none is known) and how to go on.
std::string textoSemConexao(const std::string& motivo);

// What the main window does once a user has logged on: the values it keeps, the texts it
// shows and the decisions it takes. Built by afterLogon(); the window only applies it.
struct AfterLogonResult {
    std::string codGestor;        // "" or " " (a single blank), see codGestorAposLogon()
    int codUF = 0;
    std::string codMun = "000000";
    std::string statusVersao;     // status panel 0: " Versão 4.50"
    std::string caption;          // "Sistema de Consolidação de DTS -  Versão 4.50"
    std::unique_ptr<TControle> controle;

    bool versoesCompativeis = false;  // versions match and release permitted
    // Incompatible versions or not a production database: the error to show, after which
    // the application rights are locked and the menus restricted to help and exit.
    std::string mensagemVersao;
    bool restringeMenus = false;

    // Only with compatible versions: the server's version text and, when it is not of the
    // supported family, the message to show before the program ends.
    std::string versaoServidor;
    std::optional<std::string> mensagemServidor;
    bool encerraPrograma = false;
    bool checaVersaoInfo = false;  // run the new-version notice (compatible versions only)
};

// The incompatibility message for a control object whose versions do not match or whose
// database is not for production.
std::string mensagemVersaoIncompativel(const TControle& controle);

// Whether the server's version text starts with the supported family's prefix.
bool servidorSuportado(const std::string& versaoServidor, const DeploymentSettings& deployment);
// "A versão do FIREBIRD <version> não é suportada pelo ZAVDTS." LF "Utilize a <family> ...".
std::string mensagemServidorNaoSuportado(const std::string& versaoServidor, const DeploymentSettings& deployment);

// The database server's version text, trimmed, through the services interface with the
// program's own connection login (a station never holds the server's administrator password);
// "DESCONHECIDO" when the service answers nothing. A failing service raises its error.
std::string versaoServidor(const db::ConnectParams& conexao);

// The manager code the program keeps after log-on (the OE label of report headers): a single
// blank when the first row of TB_GESTOR has a GE_COD_OE of two characters or more, otherwise
// empty.
std::string codGestorAposLogon(db::Transaction& transaction);

// The status bar after log-on: who is logged on, which database, which months are loaded.
inline constexpr const char* kNenhumDtsCarregado = "nenhum DTS carregado";
// " Usuário: NAME".
std::string textoUsuarioLogado(const std::string& userName);
// The processed months (AAAAMM, any order) as "DTS MM/AAAA–MM/AAAA" from the first to the last
// ("DTS MM/AAAA" for one month), or "nenhum DTS carregado".
std::string textoMesesCarregados(const std::vector<std::string>& meses);

// Runs the after-log-on steps on the program's transaction. `serverVersion` reads the
// server's version text; it is called only when the versions are compatible.
AfterLogonResult afterLogon(db::Transaction& transaction, const DeploymentSettings& deployment,
                            const std::function<std::string()>& serverVersion);

} // namespace zav::shell
