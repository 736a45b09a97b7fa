// init-db and release: creating a consolidated database and bringing one up to date.
#include "commands.hpp"
#include "logon.hpp"

#include "access/users.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "line_sink.hpp"
#include "release/ladder.hpp"
#include "schema/create_database.hpp"
#include "shell/controle.hpp"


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

// restore BACKUP [PATH]: a backup made by the old server's backup tool becomes a database file
// this engine opens. The target is PATH, or the connection named by --db; a plain path is
// restored by the embedded engine, "server:path" by that server (the backup is then a file
// on the server). Nothing existing is replaced. No log-on: the file does not exist yet.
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

    Context copy = ctx;
    copy.db = target;
    const db::ConnectParams params = copy.connectParams();
    const bool local = !db::isRemoteName(target);
    if (local && !fs::exists(backup)) throw Failure{"Arquivo de backup não encontrado: " + backup};
    if (local && fs::exists(target)) throw Failure{"O arquivo já existe e não será sobrescrito: " + target};

    std::cout << "Restaurando " << backup << " em " << target << '\n' << std::flush;
    try {
        db::restoreDatabase(backup, params, [](const std::string& line) { std::cout << line << '\n' << std::flush; });
    } catch (...) {
        // A restore that stopped half-way leaves no file behind.
        std::error_code ec;
        if (local) fs::remove(target, ec);
        throw;
    }
    std::cout << "Banco de dados restaurado: " << target << '\n';
    db::Session session(params);
    shell::TControle controle(session.transaction(), release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
    std::cout << "Versão do programa no banco de dados: " << shell::TextoVersao(controle.VersaoProgramaBD, 0) << '\n';
    if (!controle.VersoesOk)
        std::cout << "Para trazê-lo à versão " << shell::TextoVersao(release::kVersaoPrograma, 0)
                  << ": zavdts-cli --db " << target << " release --install\n";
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
    return 0;
}

} // namespace zav::cli
