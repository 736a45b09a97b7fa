// init-db and release: creating a consolidated database and bringing one up to date.
#include "commands.hpp"
#include "logon.hpp"

#include "access/users.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "line_sink.hpp"
#include "release/ladder.hpp"
#include "schema/create_database.hpp"
#include "shell/controle.hpp"
#include "shell/settings.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {
class StdoutSink : public LineSink {
public:
    void line(const std::string& text) override { std::cout << text << '\n' << std::flush; }
};

// The query tool's database user, confined to the tables it may show. Through a server it
// needs a password: one is made and kept in the deployment settings when there is none.
void instalaUsuarioConsulta(db::Session& session) {
    const auto file = shell::settingsFolder() / shell::kDeploymentFileName;
    if (consulta::instalaUsuarioConsulta(session, file))
        std::cout << "Senha do usuário de consulta gravada em " << file.string() << '\n';
}
} // namespace

int cmdInitDb(Context& ctx) {
    const auto admin = ctx.option("--admin");
    const auto passwordFile = ctx.option("--admin-password-file");
    const std::string path = ctx.positional(0, "o caminho do novo banco de dados");
    ctx.args.erase(std::find(ctx.args.begin(), ctx.args.end(), path));
    ctx.expectNoMore();
    if (!admin || admin->empty()) throw Failure{"Informe o administrador com --admin NOME.", 2};
    if (!passwordFile) throw Failure{"Informe a senha do administrador com --admin-password-file ARQUIVO.", 2};
    const std::string password = readSecretFile(*passwordFile);
    if (password.empty()) throw Failure{"A senha do administrador está vazia: " + *passwordFile};

    db::ConnectParams params;
    params.database = path;
    if (ctx.db || ctx.dbUser || ctx.dbPasswordFile) {
        // Global options may name the user and password the server wants.
        Context copy = ctx;
        copy.db = path;
        params = copy.connectParams();
    }
    if (!db::isRemoteName(path) && fs::exists(path))
        throw Failure{"O arquivo já existe e não será sobrescrito: " + path};

    db::Connection conn = schema::createBaseDatabase(params);
    try {
        db::Session session(std::move(conn));
        NullLineSink quiet;
        std::string error;
        if (!release::runLadder(session, 100, quiet, &error))
            throw Failure{"Não foi possível completar a Instalação: " + error};
        access::createAdministrator(session, access::kAppName, *admin, password);
        instalaUsuarioConsulta(session);
    } catch (...) {
        try {
            db::Connection again = db::Connection::attach(params);
            again.dropDatabase();
        } catch (...) {
        }
        throw;
    }
    std::cout << "Banco de dados criado: " << path << " (versão " << shell::TextoVersao(release::kVersaoPrograma, 0) << " / "
              << shell::TextoVersao(release::kVersaoBanco, 0) << "), administrador " << *admin << '\n';
    return 0;
}

int cmdRelease(Context& ctx) {
    const bool install = ctx.flag("--install");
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
    StdoutSink sink;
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
