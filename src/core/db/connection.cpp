#include "db/connection.hpp"

#include "db/charset.hpp"
#include "db/fb_internal.hpp"
#include "db/interrupt.hpp"
#include "db/lock_folder.hpp"
#include "util/text.hpp"

#include <ibase.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Firebird;

namespace zav::db {

bool isRemoteName(const std::string& database) {
    const auto colon = database.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // "C:\dir" or "C:/dir" is a local drive letter, not a server.
    if (colon == 1 && std::isalpha(static_cast<unsigned char>(database[0])) && database.size() > 2 &&
        (database[2] == '\\' || database[2] == '/'))
        return false;
    return true;
}

namespace {

IXpbBuilder* buildDpb(ThrowStatusWrapper* st, const ConnectParams& p, bool create) {
    IXpbBuilder* dpb = detail::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, p.user.empty() ? "SYSDBA" : p.user.c_str());
    if (!p.password.empty()) dpb->insertString(st, isc_dpb_password, utf8ToCp1252(p.password).c_str());
    dpb->insertString(st, isc_dpb_lc_ctype, p.charset.c_str());
    // A plain path must never slip through to a server: force the embedded engine.
    if (!isRemoteName(p.database)) dpb->insertString(st, isc_dpb_config, "Providers=Engine12");
    if (create) {
        dpb->insertInt(st, isc_dpb_sql_dialect, static_cast<int>(detail::kDialect));
        dpb->insertString(st, isc_dpb_set_db_charset, p.charset.c_str());
        dpb->insertInt(st, isc_dpb_force_write, p.forcedWrites ? 1 : 0);
    }
    return dpb;
}

// An attachment that waits on the engine's start-up or on its shared lock area longer than a
// few seconds says so once, naming the lock folder, instead of waiting in silence.
class AttachWatch {
public:
    explicit AttachWatch(const std::string& database) {
        if (isRemoteName(database)) return;
        thread_ = std::thread([this, database] {
            std::unique_lock lock(m_);
            if (cv_.wait_for(lock, std::chrono::seconds(15), [this] { return done_; })) return;
            std::fprintf(stderr,
                         "O motor do banco de dados ainda não abriu %s após 15 s (pasta de travas %s); se nenhum "
                         "outro programa usa este banco, encerre este e apague essa pasta.\n",
                         database.c_str(), locks::engineFolder().c_str());
        });
    }
    ~AttachWatch() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    AttachWatch(const AttachWatch&) = delete;
    AttachWatch& operator=(const AttachWatch&) = delete;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

Connection::~Connection() {
    try {
        detach();
    } catch (...) {
        // A destructor cannot report; the engine releases the attachment anyway.
    }
}

Connection::Connection(Connection&& o) noexcept : att_(o.att_), params_(std::move(o.params_)) { o.att_ = nullptr; }

Connection& Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        try {
            detach();
        } catch (...) {
        }
        att_ = o.att_;
        params_ = std::move(o.params_);
        o.att_ = nullptr;
    }
    return *this;
}

namespace {

// Opens (or creates) a database under this process's lock-folder rules: the record beside a
// local file is entered first and left again when the engine refuses; the engine's files are
// given back to the folder's owner once the attachment exists.
IAttachment* openAttachment(const ConnectParams& params, bool create, int pageSize) {
    const bool local = !isRemoteName(params.database);
    if (local) locks::enter(params.database);
    IAttachment* att = nullptr;
    try {
        AttachWatch watch(params.database);
        auto once = [&] {
            return detail::call([&](ThrowStatusWrapper* st) {
                IXpbBuilder* dpb = buildDpb(st, params, create);
                IAttachment* a = nullptr;
                try {
                    if (create) dpb->insertInt(st, isc_dpb_page_size, pageSize);
                    const std::string name = utf8ToCp1252(params.database);
                    auto* dispatcher = detail::master()->getDispatcher();
                    a = create ? dispatcher->createDatabase(st, name.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st))
                               : dispatcher->attachDatabase(st, name.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
                } catch (...) {
                    dpb->dispose();
                    throw;
                }
                dpb->dispose();
                return a;
            });
        };
        // An existing file may be refused for a moment while another account's program gives the
        // engine's files back; a file being created has no such files yet.
        att = create ? once() : locks::retryWhileEngineFilesBusy(params.database, once);
    } catch (...) {
        if (local) locks::leave(params.database);
        throw;
    }
    if (local) locks::shareEngineFiles();
    detail::registerAttachment(att);
    return att;
}

} // namespace

Connection Connection::attach(const ConnectParams& params) { return Connection(openAttachment(params, false, 0), params); }

Connection Connection::create(const ConnectParams& params, int pageSize) {
    return Connection(openAttachment(params, true, pageSize), params);
}

void Connection::detach() {
    if (!att_) return;
    IAttachment* a = att_;
    att_ = nullptr;
    detail::unregisterAttachment(a);
    const bool local = !isRemoteName(params_.database);
    try {
        // On success the engine releases the interface itself.
        detail::call([&](ThrowStatusWrapper* st) { a->detach(st); });
    } catch (...) {
        a->release();
        if (local) locks::leave(params_.database);
        throw;
    }
    if (local) {
        locks::shareEngineFiles();
        locks::leave(params_.database);
    }
}

void Connection::dropDatabase() {
    if (!att_) return;
    IAttachment* a = att_;
    att_ = nullptr;
    detail::unregisterAttachment(a);
    const bool local = !isRemoteName(params_.database);
    try {
        detail::call([&](ThrowStatusWrapper* st) { a->dropDatabase(st); });
    } catch (...) {
        a->release();
        if (local) locks::leave(params_.database);
        throw;
    }
    if (local) locks::leave(params_.database);
}

namespace detail {

IService* attachServices(ThrowStatusWrapper* st, const std::string& database, const std::string& user,
                         const std::string& password) {
    std::string service = "service_mgr";
    if (isRemoteName(database)) service = database.substr(0, database.find(':')) + ":service_mgr";
    IXpbBuilder* spb = detail::util()->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    try {
        spb->insertString(st, isc_spb_user_name, user.empty() ? "SYSDBA" : user.c_str());
        if (!password.empty()) spb->insertString(st, isc_spb_password, utf8ToCp1252(password).c_str());
        if (!isRemoteName(database)) {
            locks::ensureEngineFolder();
            spb->insertString(st, isc_spb_config, "Providers=Engine12");
        }
        IService* svc = detail::master()->getDispatcher()->attachServiceManager(st, service.c_str(),
                                                                                spb->getBufferLength(st),
                                                                                spb->getBuffer(st));
        spb->dispose();
        return svc;
    } catch (...) {
        spb->dispose();
        throw;
    }
}

std::string pathOnServer(const std::string& database) {
    return isRemoteName(database) ? database.substr(database.find(':') + 1) : database;
}

void runServiceAction(const std::string& database, const std::string& user, const std::string& password,
                      const std::function<void(ThrowStatusWrapper*, IXpbBuilder*)>& action,
                      const std::function<void(const std::string&)>& progress, const char* context) {
    call([&](ThrowStatusWrapper* st) {
        IService* svc = attachServices(st, database, user, password);
        try {
            IXpbBuilder* spb = util()->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0);
            try {
                action(st, spb);
                svc->start(st, spb->getBufferLength(st), spb->getBuffer(st));
                spb->dispose();
            } catch (...) {
                spb->dispose();
                throw;
            }
            // The service's lines until it reports none; a failure of the action comes back
            // as the status of the query.
            const unsigned char items[] = {isc_info_svc_line};
            std::vector<unsigned char> buf(16 * 1024);
            for (;;) {
                svc->query(st, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
                if (buf[0] != isc_info_svc_line) break;
                const unsigned len = static_cast<unsigned>(isc_portable_integer(buf.data() + 1, 2));
                if (len == 0) break;
                if (progress)
                    progress(cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(buf.data() + 3),
                                                           std::min<std::size_t>(len, buf.size() - 3))));
            }
            svc->detach(st);
        } catch (...) {
            svc->release();
            throw;
        }
    }, context);
}

} // namespace detail

using detail::attachServices;
using detail::pathOnServer;

std::string serverVersion(const std::string& database, const std::string& user, const std::string& password) {
    return detail::call([&](ThrowStatusWrapper* st) {
        IService* svc = attachServices(st, database, user, password);
        const unsigned char items[] = {isc_info_svc_server_version};
        unsigned char buf[512] = {};
        std::string version;
        try {
            svc->query(st, 0, nullptr, sizeof items, items, sizeof buf, buf);
            if (buf[0] == isc_info_svc_server_version) {
                const unsigned len = static_cast<unsigned>(isc_portable_integer(buf + 1, 2));
                version.assign(reinterpret_cast<const char*>(buf + 3), std::min<unsigned>(len, sizeof buf - 3));
            }
            svc->detach(st);
        } catch (...) {
            svc->release();
            throw;
        }
        return version;
    }, "services");
}

std::string restoreFailureText(const std::string& backupFile, const std::string& toolText) {
    auto has = [&](const char* t) { return toolText.find(t) != std::string::npos; };
    // "Expected backup version 1..10.  Found 11": a format this engine does not read yet.
    if (const auto at = toolText.find("Expected backup version"); at != std::string::npos) {
        const auto found = toolText.find("Found", at);
        std::string version;
        if (found != std::string::npos)
            for (std::size_t i = found + 5; i < toolText.size() && version.size() < 4; ++i) {
                if (toolText[i] >= '0' && toolText[i] <= '9') version += toolText[i];
                else if (!version.empty()) break;
            }
        return "O backup " + backupFile + " foi feito por uma versão do Firebird mais nova que a deste servidor" +
               (version.empty() ? std::string() : " (formato de backup " + version + ")") +
               ": restaure-o num servidor dessa versão, ou faça o backup com o gbak da versão deste servidor.";
    }
    if (has("Backup incomplete") || has("Done with volume") || has("unexpected end of file") ||
        has("end of file on backup"))
        return "O arquivo de backup " + backupFile + " está incompleto (cortado antes do fim): copie-o de novo da "
               "origem e repita a restauração.";
    // The tool's words for a file whose records it cannot read ("expected backup description
    // record", "Expected database description record", "bad attribute for table", ...).
    std::string lower = toolText;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto saysLower = [&](const char* t) { return lower.find(t) != std::string::npos; };
    if (saysLower("description record") || saysLower("not a valid") || saysLower("bad attribute") ||
        saysLower("unexpected i/o error") || saysLower("expected data attribute") ||
        saysLower("expected record type") || saysLower("invalid backup"))
        return "O arquivo " + backupFile + " não é um backup do Firebird ou está danificado: copie-o de novo da "
               "origem e repita a restauração.";
    // Anything else: the tool's own last line.
    std::string line;
    std::size_t pos = 0;
    while (pos < toolText.size()) {
        std::size_t eol = toolText.find('\n', pos);
        if (eol == std::string::npos) eol = toolText.size();
        const std::string l = util::trim(std::string_view(toolText).substr(pos, eol - pos));
        if (!l.empty() && l.find("Exiting before completion") == std::string::npos) line = l;
        pos = eol + 1;
    }
    return "Não foi possível restaurar " + backupFile + ": " + (line.empty() ? toolText : line);
}

namespace detail {

void runEngineTool(std::vector<std::string> args, const std::function<void(const std::string&)>& progress,
                   const std::string& what, const std::function<void(const std::string&)>& onFailure) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw zav::Error(what + ": " + std::string(std::strerror(errno)));
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw zav::Error(what + ": " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        // Standard input is never the user's: the tool never waits on a question (a backup that
        // ends early makes the restore ask for the name of its next volume, "Name:"); from
        // /dev/null it reads none and gives up.
        const int none = open("/dev/null", O_RDONLY);
        if (none >= 0) {
            dup2(none, 0);
            close(none);
        }
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::vector<std::string> last;
    std::string all;  // everything the tool wrote, for telling its failure
    std::string pending;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        all.append(buf, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            std::string line = util::rtrim(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            // The volume prompt is no progress of the work.
            const bool prompt = line.find("Press return") != std::string::npos ||
                                line.find("Name:") != std::string::npos || line.empty();
            if (progress && !prompt) progress(line);
            if (line.empty()) continue;
            last.push_back(line);
            if (last.size() > 3) last.erase(last.begin());
        }
    }
    if (!util::trim(pending).empty()) last.push_back(util::rtrim(pending));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw zav::Error(what + ": o programa " + args[0] + " não foi encontrado (pacote firebird3.0-utils)");
    if (onFailure) onFailure(all.empty() ? "o " + args[0] + " terminou com erro" : all);
    std::string text;
    for (const auto& l : last) text += (text.empty() ? "" : " ") + l;
    throw zav::Error(what + ": " + (text.empty() ? "o " + args[0] + " terminou com erro" : text));
}

} // namespace detail

namespace {

// A restore into a local file runs the engine's own restore tool in a process of its own: a
// restore that fails inside this process's embedded engine leaves a service thread that
// brings the process down when it exits. The tool's lines (output and errors) go to
// `progress`; a failure raises saying what the tool's words mean.
void restoreLocally(const std::string& backupFile, const ConnectParams& target,
                    const std::function<void(const std::string&)>& progress) {
    const std::string user = target.user.empty() ? "SYSDBA" : target.user;
    detail::runEngineTool({"gbak", "-c", "-v", "-user", user, backupFile, target.database}, progress, "restore",
                          [&](const std::string& all) { throw RestoreError(restoreFailureText(backupFile, all)); });
}

} // namespace

void restoreDatabase(const std::string& backupFile, const ConnectParams& target,
                     const std::function<void(const std::string&)>& progress) {
    if (!isRemoteName(target.database)) {
        // The tool runs with this process's engine and lock folder (inherited from the
        // environment), recorded on the new file like an attachment of this process.
        locks::enter(target.database);
        try {
            restoreLocally(backupFile, target, progress);
        } catch (...) {
            locks::shareEngineFiles();
            locks::leave(target.database);
            throw;
        }
        locks::shareEngineFiles();
        locks::leave(target.database);
        return;
    }
    detail::runServiceAction(
        target.database, target.user, target.password,
        [&](ThrowStatusWrapper* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_restore);
            spb->insertString(st, isc_spb_bkp_file, backupFile.c_str());
            spb->insertString(st, isc_spb_dbname, pathOnServer(target.database).c_str());
            // A new file only: an existing database is never replaced.
            spb->insertInt(st, isc_spb_options, isc_spb_res_create);
            spb->insertTag(st, isc_spb_verbose);
        },
        progress, "restore");
}

} // namespace zav::db
