#pragma once
// Where a month's admission data lives. The open competência is processed in the current
// tables (TB_AIH, TB_ERR, ...); a concluded month, and every other month, is read from the
// history copies (TB_HAIH, TB_HERR, ...), which share the current tables' columns.
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {
class Transaction;
}

namespace zav::schema {

// PR_CONCLUIDO of the competência in TB_PR without its blanks ("S", "N", ...); empty when
// the month has no row there.
std::string situacaoConclusao(db::Transaction& transaction, std::string_view cmpt);
// Whether the processing of the competência is concluded (PR_CONCLUIDO = "S").
bool competenciaConcluida(db::Transaction& transaction, std::string_view cmpt);
// Whether the competência is read from the history tables: always, unless it is the open
// competência and its processing is not concluded.
bool usaHistorico(db::Transaction& transaction, std::string_view cmpt, std::string_view cmptAberta);

// The history copy of a current table: an "h" after the "tb_" prefix, in the case of the
// prefix ("tb_err" -> "tb_herr", "TB_AIH_MSG" -> "TB_HAIH_MSG"). A name without the prefix
// has no history copy and raises zav::Error.
std::string nomeHistorico(std::string_view currentTable);

// The statement over the history copies of the named current tables (history true) or over
// the current tables again (history false). Names match in any case and as the start of a
// longer name ("tb_aih" also turns "tb_aih_msg"); literals and comments stay as they are.
std::string trocaTabelas(std::string_view sql, const std::vector<std::string>& currentTables, bool history);

} // namespace zav::schema
