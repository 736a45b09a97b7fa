#pragma once
// A DTS archive: a password-protected zip file named after its remessa, holding one dialect-1
// Firebird database of one manager's month.
#include "db/session.hpp"
#include "error.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zav::importdts {

// The remessa: the archive's file name with its extension, without folder.
std::string remessaName(const std::filesystem::path& archive);
// Characters 12 to 17 of the remessa name (fewer, or none, when the name is shorter).
std::string archiveMonth(std::string_view remessa);
// Characters 3 to 8 of the remessa name: the manager's municipality.
std::string archiveMunicipality(std::string_view remessa);
// Name of the database member inside the archive: the archive's base name with ".GDB".
std::string memberName(const std::filesystem::path& archive);
// True when the name fits the 21-character remessa columns and is representable in the
// database's single-byte character set.
bool storableRemessaName(std::string_view remessa);

// The archive password kept in the deployment settings as hexadecimal bytes; raises zav::Error
// when the text is not an even number of hexadecimal digits.
std::string passwordFromHex(std::string_view hex);

// The archive could not be read or its member could not be taken out.
// What an import says of a file that is no DTS archive: not a zip, or a zip without the
// month's database.
inline constexpr const char* kNaoEArquivoDts = "NÃO É UM ARQUIVO DTS";

class ExtractError : public zav::Error {
public:
    explicit ExtractError(const std::string& message, std::string detail = {})
        : zav::Error(message), detail_(std::move(detail)) {}
    // The library's own text, when the message does not carry it already.
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};
// The extracted member could not be opened as a database.
class OpenError : public zav::Error {
public:
    using zav::Error::Error;
};

// The ceiling on the database inside an archive. The largest month measured, 200,000 admissions
// (a large state's month) with six procedure lines each (dtsgen --admissions 200000), makes a
// database of 431,579,136 bytes (412 MiB); 1.25 GiB leaves three times that.
inline constexpr std::uintmax_t kMaxDtsDatabaseBytes = std::uintmax_t(1280) << 20;

struct ArchiveOptions {
    std::string password;               // raw bytes of the zip password
    std::filesystem::path tempRoot;     // where the private extraction folder is made; empty: system temp
    std::string dbUser = "SYSDBA";      // the DTS connection's user and password
    std::string dbPassword;
    // Largest member taken out; a member declared or found bigger is refused before a byte of
    // it is written.
    std::uintmax_t maxMemberBytes = kMaxDtsDatabaseBytes;
    // Free bytes of the folder a member is written to; empty: asks the file system.
    std::function<std::uintmax_t(const std::filesystem::path&)> freeSpace;
};

// The member of one archive taken out into a private folder (owner-only) and opened on a
// connection of its own (read committed, no wait, dialect 1, Windows-1252). Whatever happens,
// the connection is closed and the extracted file and its folder are deleted when this object
// goes away; the archive itself is never changed. Folders left by an import that was killed
// are removed when the next one starts.
class OpenedDts {
public:
    // Raises ExtractError or OpenError with the reason.
    OpenedDts(const std::filesystem::path& archive, const ArchiveOptions& options);
    ~OpenedDts();
    OpenedDts(const OpenedDts&) = delete;
    OpenedDts& operator=(const OpenedDts&) = delete;

    db::Session& session() { return *session_; }
    const std::filesystem::path& extractedFile() const { return file_; }
    // Closes the connection and deletes the extracted file; safe to call more than once.
    void close();

private:
    std::filesystem::path folder_;
    int lockFd_ = -1;  // holds the folder's lock: a folder whose lock is free was left behind
    std::filesystem::path file_;
    std::unique_ptr<db::Session> session_;
};

// Takes the single member named memberName(archive) out of the archive into `target` (a file
// that must not exist yet), reading it to its end and checking the zip library's verdict before
// the file counts as complete. Raises ExtractError; a half-written target is removed.
void extractMember(const std::filesystem::path& archive, const std::filesystem::path& target,
                   const ArchiveOptions& options);

} // namespace zav::importdts
