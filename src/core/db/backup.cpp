#include "db/backup.hpp"

#include "db/fb_internal.hpp"
#include "db/lock_folder.hpp"

#include <ibase.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Firebird;

namespace zav::db {

namespace {

void runBackup(const ConnectParams& source, const std::string& file,
               const std::function<void(const std::string&)>& progress) {
    detail::runServiceAction(
        source.database, source.user, source.password,
        [&](ThrowStatusWrapper* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_backup);
            spb->insertString(st, isc_spb_dbname, detail::pathOnServer(source.database).c_str());
            spb->insertString(st, isc_spb_bkp_file, file.c_str());
            spb->insertTag(st, isc_spb_verbose);
        },
        progress, "backup");
}

} // namespace

void backupDatabase(const ConnectParams& source, const std::string& backupFile,
                    const std::function<void(const std::string&)>& progress) {
    if (isRemoteName(source.database)) {
        runBackup(source, backupFile, progress);
        return;
    }
    const fs::path target = fs::absolute(backupFile);
    std::error_code ec;
    if (!fs::is_directory(target.parent_path(), ec))
        throw zav::Error("backup: a pasta " + target.parent_path().string() + " não existe");
    if (fs::exists(fs::symlink_status(target, ec))) throw zav::Error("backup: o arquivo já existe e não será sobrescrito: " + backupFile);
    if (!fs::exists(source.database, ec)) throw zav::Error("backup: banco de dados não encontrado: " + source.database);
    const fs::path partial = target.parent_path() / ("." + target.filename().string() + ".gravando-" + std::to_string(::getpid()));
    fs::remove(partial, ec);
    // The engine's backup tool reads the database in a process of its own (the embedded
    // service inside this one has brought it down at its end), with this process's engine and
    // lock folder, recorded on the database like an attachment of this process.
    locks::enter(source.database);
    try {
        detail::runEngineTool({"gbak", "-b", "-v", "-user", source.user.empty() ? std::string("SYSDBA") : source.user,
                               source.database, partial.string()},
                              progress, "backup");
    } catch (...) {
        locks::shareEngineFiles();
        locks::leave(source.database);
        fs::remove(partial, ec);
        throw;
    }
    locks::shareEngineFiles();
    locks::leave(source.database);
    // The backup holds every row of the database: its owner's alone. link() gives it the real
    // name only if nobody took that name meanwhile.
    ::chmod(partial.c_str(), S_IRUSR | S_IWUSR);
    if (::link(partial.c_str(), target.c_str()) != 0) {
        const int e = errno;
        fs::remove(partial, ec);
        throw zav::Error(e == EEXIST ? "backup: o arquivo já existe e não será sobrescrito: " + backupFile
                                     : "backup: não foi possível gravar " + backupFile + ": " + std::strerror(e));
    }
    fs::remove(partial, ec);
}

} // namespace zav::db
