#pragma once
// Writes synthetic DTS archives: a dialect-1 Windows-1252 Firebird database of the layout a
// producer version and month have, filled with deterministic content from a seed, zipped with
// the archive password.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zav::dtsgen {

struct DtsOptions {
    int version = 592;                  // producer version stored in TB_CONTROLE
    std::string month = "201202";       // AAAAMM
    std::string municipality = "355030";
    char kind = 'M';                    // 'E' state manager, 'M' municipal manager
    // A state manager's odd hospitals lie in this municipality (empty: all in `municipality`);
    // their CNES numbers are the same as the municipal manager's of `municipality`.
    std::string otherMunicipality;
    std::uint64_t seed = 1;

    int admissions = 200;
    int linesPerAdmission = 6;          // average procedure lines of an admission
    int hospitals = 5;
    int thirdParties = 8;
    int codes = 60;                     // TB_C_D rows
    int procedures = 300;               // TU_PROCEDIMENTO rows
    int procedureLinks = 200;           // rows of each other TU_PROCEDIMENTO_* table
    int cids = 200;                     // TU_CID rows
    // Suppliers of orthoses, prostheses and materials: with any, about a quarter of the
    // admissions get material lines (group 07) billed by them, most with their invoices in
    // TB_OPM. Drawn apart from the rest, so the other rows stay as they are without them.
    int opmSuppliers = 0;

    // Deliberate faults for tests of bad input.
    bool withoutControl = false;               // no TB_CONTROLE
    std::vector<std::string> dropTables;       // tables left out
    std::vector<std::string> dropColumns;      // "TABLE.COLUMN": columns left out
    std::string archiveName;                   // empty: the name the producer gives
    std::string memberName;                    // empty: archive base name + ".GDB"
    std::string passwordHex = "7ed15040483331392a2037326b71e9";
};

// The producer's archive name: "DT" + municipality + kind + "00" + month + ".DTS" (21 characters).
std::string defaultArchiveName(const DtsOptions& options);
// The manager code the archive's rows carry: kind + municipality + "000".
std::string managerCode(const DtsOptions& options);

// Creates the DTS database at `file` (must not exist) and fills it.
void writeDtsDatabase(const std::filesystem::path& file, const DtsOptions& options);

// Puts `file` into a new zip archive as the member `member`, encrypted with the traditional
// zip method and the password; written under a temporary name and renamed when complete.
void zipMember(const std::filesystem::path& file, const std::filesystem::path& archive, const std::string& member,
               const std::string& password);

// Writes a whole archive into `folder` and answers its path.
std::filesystem::path writeDtsArchive(const std::filesystem::path& folder, const DtsOptions& options);

// A run of several months and managers: one archive per month and manager kind, each with the
// options' content (the seed moved by month and kind); the hospitals of both managers share
// their CNES numbers, and AIH numbers repeat between the managers of a month but never between
// months. Answers the archives in month order, the kinds of a month in the given order.
std::vector<std::filesystem::path> writeDtsArchives(const std::filesystem::path& folder, const DtsOptions& options,
                                                    const std::vector<std::string>& months, const std::string& kinds);

// Rows of each table written by the last writeDtsDatabase of this process (for reports).
struct TableRows {
    std::string table;
    std::int64_t rows;
};
const std::vector<TableRows>& lastWrittenRows();

} // namespace zav::dtsgen
