#pragma once
// The import run: for each chosen DTS archive, the loaded and age checks, extraction and
// opening, the incoming upgrade, the table transfer and the records of the month and of the
// archive, with the status lines of the import memo.
#include "importdts/dts_archive.hpp"
#include "importdts/table_transfer.hpp"
#include "line_sink.hpp"
#include "progress.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zav::db {
class ServerWatch;
class Session;
}

namespace zav::importdts {

// Message at the end of a run that ended well, and the one of a failed run.
inline constexpr const char* kImportDone = "Importação do DTS concluída.";
inline constexpr const char* kImportFailed = "Erro na importação";

// An archive could not be loaded: what() is one line for the user (the remessa and the reason),
// detail() the database engine's own text, when there is one, for a closer look.
class ImportError : public zav::Error {
public:
    ImportError(const std::string& message, std::string detail) : zav::Error(message), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// One short line for a database engine failure met during an import ("" when it is none of
// the failures recognised here): missing table or column, damaged file, disk full, a key already
// there, a row held by another station.
std::string describeDbFailure(const zav::Error& error);

// Whether a month text is a real AAAAMM month (six digits, month 01 to 12).
bool validMonth(std::string_view month);

struct ImportOptions {
    ArchiveOptions archive;
    // Present time as "HH:MM:SS" (tests give a fixed one); empty: the computer's clock.
    std::function<std::string()> clock;
    // Told when the run takes up archive `index` (1-based) of `count`, before any check; runs on
    // the run's thread. Empty: nobody is told.
    std::function<void(std::size_t index, std::size_t count, const std::string& remessa)> archiveStarted;
    // How long a run waits for an import of another program or station to end before it gives
    // up (imports of one database run one after the other).
    int waitSeconds = 3600;
};

// What happened to each archive of a run.
struct ArchiveResult {
    enum class Outcome { Imported, AlreadyLoaded, TooOld, BadName, NotFound, NotAFile, RefusedVersion, ExtractFailed, OpenFailed };
    std::string remessa;
    Outcome outcome;
    int version = -1;
    std::vector<TableCounts> tables;
};

class ImportRun {
public:
    ImportRun(db::Session& consolidated, LineSink& memo, Progress& progress, ImportOptions options);

    // Imports the archives in order. Answers true when the run ends with success (also when
    // every archive was skipped or refused), false after an extraction or open failure (the
    // remaining archives are not handled). Any other failure (a database error, a DTS database
    // that lacks what its month needs) is raised as ImportError, a cancel as Cancelled, after
    // the archive in hand was rolled back: every archive is imported in one transaction of the
    // consolidated database, so an interrupted import leaves nothing of it behind.
    // The run holds the module lock: while another program or station imports, it waits (a
    // memo line says so); while another module holds it (REDUZIDA generation) it raises
    // shell::SistemaOcupado with the "Sistema ocupado." notice before touching anything.
    // Through a server, a server lost half-way (ended, hung or out of reach) ends the run within
    // seconds with an ImportError that says so; the archive in hand was not kept.
    bool run(const std::vector<std::filesystem::path>& archives);

    const std::vector<ArchiveResult>& results() const { return results_; }
    // Why the extraction or the opening failed, after run() answered false: one line, and the
    // engine's or the zip library's own text.
    const std::string& lastFailure() const { return lastFailure_; }
    const std::string& lastFailureDetail() const { return lastFailureDetail_; }
    // True when every archive of the last run was loaded by it or had been loaded before.
    bool allLoaded() const;

private:
    std::string prefix() const;  // "HH:MM:SS - "
    ArchiveResult::Outcome importOne(const std::filesystem::path& archive, const std::string& counter, ArchiveResult& result);
    void deleteRemessaRows(const std::string& remessa);
    void recordMonth(const std::string& month);
    void fixManagerNames();

    db::Session& session_;
    LineSink& memo_;
    Progress& progress_;
    ImportOptions options_;
    std::vector<ArchiveResult> results_;
    std::string lastFailure_;
    std::string lastFailureDetail_;
    const db::ServerWatch* watch_ = nullptr;  // while run() works through a server
};

// True for the outcomes that leave the archive loaded.
bool isLoaded(ArchiveResult::Outcome outcome);

// Names of the rows an archive leaves in the consolidated database, for the clean-up of an
// unfinished import and for removal: (table, remessa column) in the order they are deleted.
const std::vector<std::pair<const char*, const char*>>& importCleanupOrder();

} // namespace zav::importdts
