#pragma once
#include "db/value.hpp"
#include "error.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace zav::db {

struct ConnectParams {
    // A plain path opens the file with the embedded engine; "server:path" goes over TCP.
    std::string database;
    std::string user = "SYSDBA";
    std::string password;
    std::string charset = "WIN1252";
    // Whether every write reaches the disk before it is acknowledged (set when a database is
    // created). Only scratch databases (generated archives, test templates) turn it off.
    bool forcedWrites = true;
};

// True when the connection name carries a server part ("host:path", not "C:\path").
bool isRemoteName(const std::string& database);

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static Connection attach(const ConnectParams& params);
    // Creates a new dialect-1 database with the given default character set.
    static Connection create(const ConnectParams& params, int pageSize = 8192);

    bool attached() const { return att_ != nullptr; }
    void detach();
    // Removes the database file of this attachment (the attachment ends).
    void dropDatabase();

    const ConnectParams& params() const { return params_; }
    Firebird::IAttachment* handle() const { return att_; }

private:
    Connection(Firebird::IAttachment* att, ConnectParams params) : att_(att), params_(std::move(params)) {}
    Firebird::IAttachment* att_ = nullptr;
    ConnectParams params_;
};

// Version text of the server behind a connection name, through the services interface
// ("LI-V3.0.11.33637 Firebird 3.0"); embedded when the name has no server part.
std::string serverVersion(const std::string& database, const std::string& user, const std::string& password);

// Restores a backup into a new database file: a plain path by the engine's restore tool
// (gbak) on this computer, "server:path" by that server's own backup service (the backup file
// is then a path on that server). Every line reported goes to `progress`. Refuses to replace
// an existing file. A failure raises RestoreError with one line saying what was wrong with the
// backup (not a backup or damaged, cut before its end, made by a newer engine) and what to do.
void restoreDatabase(const std::string& backupFile, const ConnectParams& target,
                     const std::function<void(const std::string&)>& progress);

class RestoreError : public zav::Error {
public:
    using zav::Error::Error;
};

// The one line of a failed restore, told from the restore tool's (or service's) own text.
std::string restoreFailureText(const std::string& backupFile, const std::string& toolText);

} // namespace zav::db
