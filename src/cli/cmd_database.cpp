// init-db, restore and release: creating a consolidated database, restoring one from a backup
// and bringing one up to date.
#include "commands.hpp"
#include "logon.hpp"
#include "stdout_lines.hpp"

#include "access/login_programas.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/session.hpp"
#include "release/ladder.hpp"
#include "shell/controle.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/novo_banco.hpp"
#include "shell/settings.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {
// The query tool's database user, confined to the tables it may show. Through a server it
// needs a password: one is made and kept in the deployment settings when there is none.
void instalaLoginEstacoes(db::Session& session);

void instalaUsuarioConsulta(db::Session& session) {
    const auto file = shell::settingsFolder() / shell::kDeploymentFileName;
    if (consulta::instalaUsuarioConsulta(session, file))
        std::cout << "Senha do usuário de consulta gravada em " << file.string() << '\n';
    instalaLoginEstacoes(session);
}

// Through a server the programs' own login is made too, and the stations' settings name it.
void instalaLoginEstacoes(db::Session& session) {
    if (!db::isRemoteName(session.connection().params().database)) return;
    const auto file = shell::settingsFolder() / shell::kDeploymentFileName;
    const auto estacoes = access::instalaLoginEstacoes(session, shell::settingsFolder() / shell::kLocationFileName);
    std::cout << "Login dos programas: " << access::kLoginProgramas << "; configuração das estações gravada em "
              << estacoes.string() << " (copie-o, com " << file.filename().string()
              << ", para a pasta de configuração de cada estação)\n";
}
} // namespace

void exigeAdministradorDoServidor(const db::ConnectParams& params, const std::string& what) {
    if (!db::isRemoteName(params.database)) return;
    std::string user = params.user;
    for (auto& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (user != "SYSDBA")
        throw Failure{what + " de um banco de dados do servidor cabe ao administrador do servidor: informe "
                      "--db-user SYSDBA e --db-password-file ARQUIVO (a senha do SYSDBA do servidor); a conexão usava "
                      "o login " + params.user + ".",
                      3};
}

int cmdInitDb(Context& ctx) {
    const auto admin = ctx.option("--admin");
    const auto passwordFile = ctx.option("--admin-password-file");
    const std::string path = ctx.takePositional(0, "o caminho do novo banco de dados");
    ctx.expectNoMore();
    if (!admin || admin->empty()) throw Failure{"Informe o administrador com --admin NOME.", 2};
    if (!passwordFile) throw Failure{"Informe a senha do administrador com --admin-password-file ARQUIVO.", 2};
    const std::string password = readSecretFile(*passwordFile);
    if (password.empty()) throw Failure{"A senha do administrador está vazia: " + *passwordFile};
    // The same refusals as the desktop program's first-run window; the values' own are usage
    // errors.
    if (const auto recusa = shell::recusaNovoBanco(path, *admin, password))
        throw Failure{recusa->texto, recusa->deUso ? 2 : 1};

    db::ConnectParams params;
    params.database = path;
    if (ctx.db || ctx.dbUser || ctx.dbPasswordFile) {
        // Global options may name the user and password the server wants.
        Context copy = ctx;
        copy.db = path;
        params = copy.connectParams();
    }
    exigeAdministradorDoServidor(params, "A criação");
    // A signal cancels the creation through the engine (see main); nothing is left under the
    // database's name.
    const auto deploymentFile = shell::settingsFolder() / shell::kDeploymentFileName;
    if (shell::criaBancoDeDados(params, *admin, password, deploymentFile, instalaLoginEstacoes))
        std::cout << "Senha do usuário de consulta gravada em " << deploymentFile.string() << '\n';
    std::cout << "Banco de dados criado: " << path << " (versão " << shell::TextoVersao(release::kVersaoPrograma, 0) << " / "
              << shell::TextoVersao(release::kVersaoBanco, 0) << "), administrador " << *admin << '\n';
    return 0;
}

// restore BACKUP [PATH]: a backup made by the old server's backup tool becomes a database file
// this engine opens. The target is PATH, or the connection named by --db; a plain path is
// restored by the embedded engine, "server:path" by that server (the backup is then a file
// on the server). Nothing existing is replaced. No log-on: the file does not exist yet.
// Only a consolidated database is kept; a restore that fails or brings anything else leaves
// nothing at the target.
int cmdRestore(Context& ctx) {
    const std::string backup = ctx.positional(0, "o arquivo de backup");
    ctx.args.erase(std::find(ctx.args.begin(), ctx.args.end(), backup));
    std::string target;
    if (!ctx.args.empty() && ctx.args.front().rfind("--", 0) != 0) {
        target = ctx.args.front();
        ctx.args.erase(ctx.args.begin());
    } else if (ctx.db) {
        target = *ctx.db;
    }
    ctx.expectNoMore();
    if (target.empty()) throw Failure{"Informe o caminho do banco de dados a criar (ou --db).", 2};
    // The programs open only a database whose name contains BDDTS.
    if (!shell::caminhoContemBddts(target)) throw Failure{shell::textoRegraBddts(target), 2};

    Context copy = ctx;
    copy.db = target;
    const db::ConnectParams params = copy.connectParams();
    if (const auto recusa = shell::recusaRestauracao(backup, target)) throw Failure{*recusa};

    std::cout << "Restaurando " << backup << " em " << target << '\n' << std::flush;
    const auto restaurado = shell::restauraBanco(backup, params, [quiet = ctx.quiet](const std::string& line) {
        if (!quiet) std::cout << line << '\n' << std::flush;
    });
    std::cout << "Banco de dados restaurado: " << target << '\n';
    for (const auto& line : restaurado.colunasAlargadas) std::cout << line << '\n';
    std::cout << "Versão do programa no banco de dados: " << shell::TextoVersao(restaurado.versaoPrograma, 0) << '\n';
    if (!restaurado.versaoAtual)
        std::cout << "Para trazê-lo à versão " << shell::TextoVersao(release::kVersaoPrograma, 0)
                  << ": zavdts-cli --db " << target << " release --install\n";
    return 0;
}

int cmdRelease(Context& ctx) {
    const bool install = ctx.flag("--install");
    if (install) exigeAdministradorDoServidor(ctx.connectParams(), "A instalação");
    // The release is not a menu function: logging on is all it asks.
    Logon logon = logOn(ctx);
    logon.control->disconnect();  // the ladder changes the layout: no second attachment meanwhile
    ctx.expectNoMore();
    db::Session session(ctx.connectParams());
    auto controle = std::make_unique<shell::TControle>(session.transaction(), release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
    std::cout << "Versão do programa no banco de dados: " << shell::TextoVersao(controle->VersaoProgramaBD, 0) << '\n';
    std::cout << "Versão do banco de dados: " << shell::TextoVersao(controle->VersaoBDBD, 0) << '\n';
    std::cout << "Versão esperada: " << shell::TextoVersao(release::kVersaoPrograma, release::kVersaoBeta) << " / "
              << shell::TextoVersao(release::kVersaoBanco, 0) << '\n';
    if (!install) return 0;

    const int recorded = controle->VersaoProgramaBD;
    if (!controle->VersoesOk && recorded != release::kVersaoPrograma && recorded > release::kVersaoPrograma) {
        std::cout << "O banco de dados pertence a uma versão mais nova do programa; nada a instalar.\n";
        return 0;
    }
    StdoutLines sink;
    if (recorded > 0) {
        sink.line("");
        sink.line("Versão " + shell::TextoVersao(recorded, 0) + " instalada");
    }
    std::string error;
    const bool ok = release::runLadder(session, recorded, sink, &error);
    controle = std::make_unique<shell::TControle>(session.transaction(), release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
    if (!ok) throw Failure{error.empty() ? "Não foi possível completar a Instalação" : error};
    // Also on a database already at this version: the recorded versions stay as they are.
    instalaUsuarioConsulta(session);
    return 0;
}

} // namespace zav::cli
