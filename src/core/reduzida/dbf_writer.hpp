#pragma once
// A small writer of dBASE III tables (.DBF, no memo file) for the REDUZIDA and SP export files.
// It only creates a table, appends records and closes it; it never reads one back.
//
// The table is written under a temporary name beside the real one and renamed into place by
// CloseDBF, so an export that fails half way never leaves a half file under the real name
// (an older complete file of that name stays until the new one replaces it). The temporary file
// is locked while its writer lives; creating a table removes the temporary files of writers
// that were killed in the same folder. Failures are
// raised as DbfError with the writer's own message; nothing here ends the program.
#include "error.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::reduzida {

class DbfError : public Error {
public:
    using Error::Error;
};

// One field of the table, in file order. `offset` is computed by CreateDBF.
struct DbfField {
    std::string name;   // at most 10 characters
    char type = 'C';    // 'C' text, 'N' number; other letters are stored and handled like 'C'
    int width = 1;      // 1..255 bytes
    int decimals = 0;
    int offset = 0;     // position in the record; byte 0 is the deletion flag
};

struct DbfDate {
    int year = 0, month = 0, day = 0;
};

// The computer's date, as written into the header.
DbfDate todayLocal();

inline constexpr std::size_t kDbfMaxRecordBytes = 4000;
inline constexpr std::size_t kDbfMaxFields = 255;

// One open table. Owned by the caller; not copyable. Destroying a handle that was not closed
// drops the temporary file.
class DbfTable {
public:
    DbfTable() = default;
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    std::string fileName;           // the real name, as given to CreateDBF
    bool written = false;           // state: false = closed, true = written (open)
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::vector<DbfField> fields;

    // Date source for the header; the computer's clock unless a caller (a test) sets another.
    std::function<DbfDate()> today = todayLocal;

    // A record buffer of this table's length, all blanks.
    std::string newRecord() const { return std::string(recordLength, ' '); }

private:
    friend void CreateDBF(DbfTable&, const std::string&, std::size_t, const DbfField*);
    friend void AppendDBF(DbfTable&, std::string_view);
    friend void CloseDBF(DbfTable&);
    void discard() noexcept;
    void releaseLock() noexcept;

    std::FILE* file_ = nullptr;
    std::filesystem::path temp_;
    int lock_ = -1;  // holds the temporary file's lock until it is renamed or dropped
    std::vector<char> ioBuffer_;
};

// Computes offsets and lengths, creates the file and writes the header, the descriptors and
// the terminator; the handle is then written with 0 records. Failure to create the file:
// DbfError "CreateDBF:" + name + " não realizado!". Definitions outside the format's limits
// (name over 10 characters, width outside 1..255, over 255 fields, a record over 4000 bytes)
// are refused with the same message.
void CreateDBF(DbfTable& table, const std::string& fileName, std::size_t fieldCount, const DbfField* fields);
inline void CreateDBF(DbfTable& table, const std::string& fileName, const std::vector<DbfField>& fields) {
    CreateDBF(table, fileName, fields.size(), fields.data());
}

// Stores `value` (UTF-8; written in Windows-1252) into field k (1-based) of the record buffer:
// the field's bytes become blanks, then the value goes right-aligned for 'N' and left-aligned
// otherwise, cut to the field's width (its first W bytes). A k outside 1..n is ignored.
void SetFieldDBF(const DbfTable& table, std::size_t k, std::string_view value, std::string& record);

// Writes the record (deletion flag blank, then bytes 1.. of the buffer) as the next one.
// On a closed handle: DbfError "AppendDBF:" + name + " não aberto!".
void AppendDBF(DbfTable& table, std::string_view record);

// Writes the end-of-file mark, the record count and the date, closes the file and renames it
// to its real name. On a closed handle: DbfError "CloseDBF:" + name + " não aberto!".
void CloseDBF(DbfTable& table);

} // namespace zav::reduzida
