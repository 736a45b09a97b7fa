// init-db and release: creating a consolidated database and bringing one up to date.
#include "commands.hpp"
#include "logon.hpp"
#include "stdout_lines.hpp"

#include "access/login_programas.hpp"
#include "access/users.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/db_error.hpp"
#include "db/lock_folder.hpp"
#include "db/session.hpp"
#include "line_sink.hpp"
#include "release/ladder.hpp"
#include "schema/column_widths.hpp"
#include "schema/create_database.hpp"
#include "shell/controle.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/settings.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>


#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

namespace {
// The query tool's database user, confined to the tables it may show. Through a server it
// needs a password: one is made and kept in the deployment settings when there is none.
// Through a server the programs' own login is made too, and the stations' settings name it.
void instalaUsuarioConsulta(db::Session& session) {
    const auto file = shell::settingsFolder() / shell::kDeploymentFileName;
    if (consulta::instalaUsuarioConsulta(session, file))
        std::cout << "Senha do usuário de consulta gravada em " << file.string() << '\n';
    if (!db::isRemoteName(session.connection().params().database)) return;
    const auto estacoes = access::instalaLoginEstacoes(session, shell::settingsFolder() / shell::kLocationFileName);
    std::cout << "Login dos programas: " << access::kLoginProgramas << "; configuração das estações gravada em "
              << estacoes.string() << " (copie-o, com " << file.filename().string()
              << ", para a pasta de configuração de cada estação)\n";
}

} // namespace

namespace {

// The file a database is made in before it gets its real name: an init-db that breaks off,
// however it ends, never leaves a half database under the name the next attempt needs.
std::string partialName(const fs::path& target, long pid) {
    return (target.parent_path() / ("." + target.filename().string() + ".criando-" + std::to_string(pid))).string();
}

// The programs open only a database whose name contains BDDTS (the location dialog refuses
// any other): a database made under another name could never be used.
void requireBddtsName(const std::string& path) {
    if (!shell::caminhoContemBddts(path))
        throw Failure{"O nome do banco de dados deve conter BDDTS (por exemplo /dados/BDDTS.FDB): " + path, 2};
}

// Partial files of the same target left by runs that were killed (their process is gone).
void removeLeftPartials(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".criando-";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const long p = std::stol(pid);
        if (p > 0 && ::kill(static_cast<pid_t>(p), 0) != 0 && errno == ESRCH) fs::remove(it->path(), ec);
    }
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
    requireBddtsName(path);

    db::ConnectParams params;
    params.database = path;
    if (ctx.db || ctx.dbUser || ctx.dbPasswordFile) {
        // Global options may name the user and password the server wants.
        Context copy = ctx;
        copy.db = path;
        params = copy.connectParams();
    }
    exigeAdministradorDoServidor(params, "A criação");
    const bool local = !db::isRemoteName(path);
    const fs::path target = fs::absolute(path);
    if (local) {
        if (!fs::is_directory(target.parent_path()))
            throw Failure{"A pasta " + target.parent_path().string() + " não existe; crie-a antes."};
        if (fs::exists(target)) throw Failure{"O arquivo já existe e não será sobrescrito: " + path};
        removeLeftPartials(target);
        // Made under a name of its own and renamed when complete.
        params.database = partialName(target, static_cast<long>(::getpid()));
        // The engine's lock folder is the new database's own from the start; the file under
        // its partial name is this process's alone.
        db::locks::declareMain(target.string());
        db::locks::markPrivate(params.database);
        // A signal cancels the creation through the engine (see main); the failure path below
        // then removes the partial file.
    }
    auto discard = [&] {
        try {
            db::Connection again = db::Connection::attach(params);
            again.dropDatabase();
        } catch (...) {
        }
        if (local) ::unlink(params.database.c_str());
    };

    try {
        db::Connection conn = schema::createBaseDatabase(params);
        db::Session session(std::move(conn));
        NullLineSink quiet;
        std::string error;
        if (!release::runLadder(session, 100, quiet, &error))
            throw Failure{"Não foi possível completar a Instalação: " + error};
        access::createAdministrator(session, access::kAppName, *admin, password);
        instalaUsuarioConsulta(session);
    } catch (...) {
        discard();
        throw;
    }
    if (local) {
        // link() gives the real name only if nobody took it meanwhile.
        if (::link(params.database.c_str(), target.c_str()) != 0) {
            const int e = errno;
            ::unlink(params.database.c_str());
            throw Failure{e == EEXIST ? "O arquivo já existe e não será sobrescrito: " + path
                                      : "Não foi possível gravar " + path + ": " + std::strerror(e)};
        }
        ::unlink(params.database.c_str());
    }
    std::cout << "Banco de dados criado: " << path << " (versão " << shell::TextoVersao(release::kVersaoPrograma, 0) << " / "
              << shell::TextoVersao(release::kVersaoBanco, 0) << "), administrador " << *admin << '\n';
    return 0;
}

// restore BACKUP [PATH]: a backup made by the old server's backup tool becomes a database file
// this engine opens. The target is PATH, or the connection named by --db; a plain path is
// restored by the embedded engine, "server:path" by that server (the backup is then a file
// on the server). Nothing existing is replaced. No log-on: the file does not exist yet.
// Only a consolidated database is kept; a restore that fails or brings anything else leaves
// nothing at the target. A local file is restored under a name of its own and gets the real
// name, readable by its owner only, when complete.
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
    requireBddtsName(target);

    Context copy = ctx;
    copy.db = target;
    const db::ConnectParams params = copy.connectParams();
    const bool local = !db::isRemoteName(target);
    if (local && !fs::exists(backup)) throw Failure{"Arquivo de backup não encontrado: " + backup};
    if (local && fs::exists(target)) throw Failure{"O arquivo já existe e não será sobrescrito: " + target};

    db::ConnectParams work = params;
    const fs::path absolute = local ? fs::absolute(target) : fs::path();
    if (local) {
        if (!fs::is_directory(absolute.parent_path()))
            throw Failure{"A pasta " + absolute.parent_path().string() + " não existe; crie-a antes."};
        removeLeftPartials(absolute);
        work.database = partialName(absolute, static_cast<long>(::getpid()));
        db::locks::declareMain(absolute.string());
        db::locks::markPrivate(work.database);
    }
    auto discard = [&] {
        try {
            db::Connection again = db::Connection::attach(work);
            again.dropDatabase();
        } catch (...) {
            // Nothing was made, or it is removed below.
        }
        if (local) ::unlink(work.database.c_str());
    };

    std::cout << "Restaurando " << backup << " em " << target << '\n' << std::flush;
    try {
        db::restoreDatabase(backup, work, [quiet = ctx.quiet](const std::string& line) {
            if (!quiet) std::cout << line << '\n' << std::flush;
        });
    } catch (const db::RestoreError& e) {
        if (local) ::unlink(work.database.c_str());
        throw Failure{e.what()};
    } catch (const db::Error& e) {
        // The server's backup service: its own text, told the same way.
        if (local) ::unlink(work.database.c_str());
        throw Failure{db::restoreFailureText(backup, e.what())};
    } catch (...) {
        if (local) ::unlink(work.database.c_str());
        throw;
    }
    std::vector<std::string> widened;
    try {
        db::Session session(work);
        const std::string refusal = schema::consolidatedDatabaseRefusal(session);
        if (!refusal.empty())
            throw Failure{"O backup " + backup + " não é de um banco de dados consolidado (" + refusal +
                          "); nada foi restaurado."};
        for (const auto& w : schema::widenNarrowColumns(session)) widened.push_back(w.text());
    } catch (...) {
        discard();
        throw;
    }
    if (local) {
        std::error_code ec;
        fs::permissions(work.database, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        if (ec) {
            discard();
            throw Failure{"Não foi possível proteger " + target + ": " + ec.message()};
        }
        // link() gives the real name only if nobody took it meanwhile.
        if (::link(work.database.c_str(), absolute.c_str()) != 0) {
            const int e = errno;
            ::unlink(work.database.c_str());
            throw Failure{e == EEXIST ? "O arquivo já existe e não será sobrescrito: " + target
                                      : "Não foi possível gravar " + target + ": " + std::strerror(e)};
        }
        ::unlink(work.database.c_str());
    }
    std::cout << "Banco de dados restaurado: " << target << '\n';
    for (const auto& line : widened) std::cout << line << '\n';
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
