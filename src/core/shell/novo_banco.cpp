/*
 * Makes or restores a database so that a local target appears under its final name only once it is
 * complete. criaBancoDeDados and restauraBanco each run the matching refusal check first. For a
 * local path they remove partial files of dead processes, work under a hidden per-process name
 * beside the target, then hard-link that file to the target name and unlink the partial. A failure
 * drops or unlinks the partial instead. For a server name the work uses the given name directly.
 * The refusal functions and text helpers are shared so every caller reports the same wording.
 */
#include "shell/novo_banco.hpp"

#include "access/users.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/db_error.hpp"
#include "db/lock_folder.hpp"
#include "db/session.hpp"
#include "error.hpp"
#include "line_sink.hpp"
#include "release/ladder.hpp"
#include "schema/column_widths.hpp"
#include "schema/create_database.hpp"
#include "shell/controle.hpp"
#include "shell/location_dialog_rules.hpp"
#include "util/text.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace zav::shell {

namespace {

// The file a database is made in before it gets its real name.
std::string partialName(const fs::path& target, long pid) {
    // For example, /dados/BDDTS.FDB in process 4321 is worked on as
    // /dados/.BDDTS.FDB.criando-4321. The leading dot hides it from plain listings, and the pid
    // ties it to one process.
    return (target.parent_path() / ("." + target.filename().string() + ".criando-" + std::to_string(pid))).string();
}

// Partial files of the same target left by runs that were killed (their process is gone).
void removeLeftPartials(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".criando-";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind at position 0 is a starts-with test.
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        // Only a suffix made entirely of digits is taken as a pid, so other files that share the
        // prefix are left alone.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const long p = std::stol(pid);
        // Signal 0 only tests whether the process exists. A file is removed only on ESRCH, so
        // files of live processes, or of processes this one may not signal, are kept. An iteration
        // error just ends the loop.
        if (p > 0 && ::kill(static_cast<pid_t>(p), 0) != 0 && errno == ESRCH) fs::remove(it->path(), ec);
    }
}

std::string jaExiste(const std::string& path) { return "O arquivo já existe e não será sobrescrito: " + path; }

} // namespace

std::string textoRegraBddts(const std::string& path) {
    return "O nome do banco de dados deve conter BDDTS (por exemplo /dados/BDDTS.FDB): " + path;
}

std::string textoBancoNaoEncontrado(const std::string& connectionName) {
    return "banco de dados não encontrado: " + connectionName;
}

// A server name is never reported missing. With an error code, fs::exists answers false on
// failure, so an unreadable path also counts as not found.
bool bancoNaoEncontrado(const std::string& connectionName) {
    std::error_code ec;
    return !db::isRemoteName(connectionName) && !fs::exists(connectionName, ec);
}

std::optional<RecusaNovoBanco> recusaNovoBanco(const std::string& connectionName, const std::string& admin,
                                               const std::string& senha) {
    // The value checks come first and keep deUso true. The folder and file checks below apply only
    // to local paths and set it false.
    if (util::trim(admin).empty()) return RecusaNovoBanco{"Informe o nome do administrador."};
    if (util::characters(admin) > kLarguraNomeAdministrador)
        return RecusaNovoBanco{"O nome do administrador tem no máximo " + std::to_string(kLarguraNomeAdministrador) +
                               " caracteres."};
    if (senha.empty()) return RecusaNovoBanco{"A senha do administrador está vazia."};
    if (!caminhoContemBddts(connectionName)) return RecusaNovoBanco{textoRegraBddts(connectionName)};
    if (db::isRemoteName(connectionName)) return std::nullopt;
    // A relative path is resolved against the current directory.
    const fs::path target = fs::absolute(connectionName);
    if (!fs::is_directory(target.parent_path()))
        return RecusaNovoBanco{"A pasta " + target.parent_path().string() + " não existe; crie-a antes.", false};
    if (fs::exists(target)) return RecusaNovoBanco{jaExiste(connectionName), false};
    return std::nullopt;
}

bool criaBancoDeDados(db::ConnectParams params, const std::string& admin, const std::string& senha,
                      const fs::path& deploymentFile, const std::function<void(db::Session&)>& depois) {
    const std::string path = params.database;
    // Re-checked here so a caller that skipped recusaNovoBanco still gets the same text, as an
    // Error.
    if (const auto recusa = recusaNovoBanco(path, admin, senha)) throw Error(recusa->texto);
    const bool local = !db::isRemoteName(path);
    const fs::path target = fs::absolute(path);
    if (local) {
        removeLeftPartials(target);
        // params is a copy, so pointing it at the partial name leaves the caller's value
        // unchanged.
        params.database = partialName(target, static_cast<long>(::getpid()));
        // The engine's lock folder is the new database's own from the start; the file under
        // its partial name is this process's alone.
        db::locks::declareMain(target.string());
        db::locks::markPrivate(params.database);
    }
    // Drops the database through the engine, then unlinks the partial file for a local target. For
    // a server target only the drop applies.
    auto discard = [&] {
        try {
            db::Connection again = db::Connection::attach(params);
            again.dropDatabase();
        } catch (...) {
            // Already gone, or never made: the unlink below is all that is left to do.
        }
        if (local) ::unlink(params.database.c_str());
    };

    bool senhaGravada = false;
    try {
        db::Connection conn = schema::createBaseDatabase(params);
        db::Session session(std::move(conn));
        NullLineSink quiet;
        std::string error;
        // The ladder's line output goes to a quiet sink; its failure text comes back through error
        // and becomes the installation message.
        if (!release::runLadder(session, 100, quiet, &error))
            throw Error("Não foi possível completar a Instalação: " + error);
        access::createAdministrator(session, access::kAppName, admin, senha);
        senhaGravada = consulta::instalaUsuarioConsulta(session, deploymentFile);
        if (depois) depois(session);
    } catch (...) {
        discard();
        throw;
    }
    // Unlike a rename, which would replace an existing file, link fails with EEXIST. After it
    // succeeds, both names refer to one file, so unlinking the partial leaves only the target.
    if (local) {
        // link() gives the real name only if nobody took it meanwhile.
        if (::link(params.database.c_str(), target.c_str()) != 0) {
            const int e = errno;
            ::unlink(params.database.c_str());
            throw Error(e == EEXIST ? jaExiste(path) : "Não foi possível gravar " + path + ": " + std::strerror(e));
        }
        ::unlink(params.database.c_str());
    }
    return senhaGravada;
}

// Gives the refusal text alone, without the deUso split that recusaNovoBanco makes.
std::optional<std::string> recusaRestauracao(const std::string& backup, const std::string& connectionName) {
    if (!caminhoContemBddts(connectionName)) return textoRegraBddts(connectionName);
    // Through a server the backup is a file on the server: it judges both.
    if (db::isRemoteName(connectionName)) return std::nullopt;
    if (!fs::exists(backup)) return "Arquivo de backup não encontrado: " + backup;
    const fs::path target = fs::absolute(connectionName);
    if (!fs::is_directory(target.parent_path()))
        return "A pasta " + target.parent_path().string() + " não existe; crie-a antes.";
    if (fs::exists(target)) return jaExiste(connectionName);
    return std::nullopt;
}

BancoRestaurado restauraBanco(const std::string& backup, const db::ConnectParams& params,
                              const std::function<void(const std::string&)>& linha) {
    if (const auto recusa = recusaRestauracao(backup, params.database)) throw Error(*recusa);
    const std::string target = params.database;
    const bool local = !db::isRemoteName(target);
    // A working copy, because params is const and stays the caller's.
    db::ConnectParams work = params;
    const fs::path absolute = local ? fs::absolute(target) : fs::path();
    if (local) {
        // Restored under a name of its own; the real name comes when it is complete and checked.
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
            // Nothing was made, or the unlink below removes it.
        }
        if (local) ::unlink(work.database.c_str());
    };

    try {
        db::restoreDatabase(backup, work, linha);
    } catch (const db::RestoreError&) {
        if (local) ::unlink(work.database.c_str());
        throw;
    } catch (const db::Error& e) {
        // The server's backup service: its own text, told the same way.
        if (local) ::unlink(work.database.c_str());
        throw Error(db::restoreFailureText(backup, e.what()));
    } catch (...) {
        if (local) ::unlink(work.database.c_str());
        throw;
    }
    BancoRestaurado restaurado;
    try {
        // Opens the restored partial file, not the target name.
        db::Session session(work);
        // Only a consolidated database is kept.
        const std::string refusal = schema::consolidatedDatabaseRefusal(session);
        if (!refusal.empty())
            throw Error("O backup " + backup + " não é de um banco de dados consolidado (" + refusal +
                        "); nada foi restaurado.");
        for (const auto& w : schema::widenNarrowColumns(session)) restaurado.colunasAlargadas.push_back(w.text());
        // The version fields come from a TControle built over the session's transaction with these
        // programs' version constants.
        const TControle controle(session.transaction(), release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
        restaurado.versaoPrograma = controle.VersaoProgramaBD;
        restaurado.versaoAtual = controle.VersoesOk;
    } catch (...) {
        discard();
        throw;
    }
    if (local) {
        std::error_code ec;
        // Permissions are replaced with owner read and write before the link, so the target never
        // appears with wider rights. A failure here discards the restored copy.
        fs::permissions(work.database, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        if (ec) {
            discard();
            throw Error("Não foi possível proteger " + target + ": " + ec.message());
        }
        // link() gives the real name only if nobody took it meanwhile.
        if (::link(work.database.c_str(), absolute.c_str()) != 0) {
            const int e = errno;
            ::unlink(work.database.c_str());
            throw Error(e == EEXIST ? jaExiste(target) : "Não foi possível gravar " + target + ": " + std::strerror(e));
        }
        ::unlink(work.database.c_str());
    }
    return restaurado;
}

} // namespace zav::shell
