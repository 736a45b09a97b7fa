#pragma once
// Brings the database of a freshly extracted DTS archive to the layout of the consolidated
// database's history and reference tables: the version gate, the columns older producers
// lacked (the remessa columns among them), the narrowing of reference rows to the archive's month and the
// repair of the day counts of 200905 and 200906. All of it changes only the extracted copy.
#include "line_sink.hpp"

#include <string>
#include <vector>

namespace zav::db {
class Session;
class Transaction;
}

namespace zav::importdts {

// CTR_VERSAO_ZAVD of the first TB_CONTROLE row of the DTS database. Raises zav::Error when the
// table is missing, empty or the value is not a number.
int readDtsVersion(db::Transaction& dts);

// True for the producer versions whose archives this program reads.
bool isAcceptedVersion(int version);

// "DTS GERADO COM VERSÃO INVÁLIDA DO ZAVD - VERSÃO " + version.
std::string refusedVersionLine(int version);

// A column every row of a DTS table takes with one value into the consolidated database: the name
// of the archive (the remessa) in the column the upgrade adds for it, and AH_CS cleared in
// TB_AIH. The copy writes them into each row as it passes (the values are never written into
// the extracted database, which saves rewriting every one of its rows); a column the DTS table
// does not have is not written.
struct CopiedConstant {
    std::string column;
    std::string value;
};
std::vector<CopiedConstant> copiedConstants(const std::string& table, const std::string& remessa);

// Runs every step for the archive's month on an accepted DTS database (each statement committed
// at once on the DTS connection). Raises on the first failing statement.
void upgradeIncoming(db::Session& dts, int version, const std::string& remessa, const std::string& month);

// The day-count repair alone (the months 200905 and 200906).
void repairDayCounts(db::Session& dts);

} // namespace zav::importdts
