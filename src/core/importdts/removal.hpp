#pragma once
// Removal of loaded DTS archives and the list of processed months.
#include "line_sink.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zav::db {
class Session;
class Transaction;
}

namespace zav::importdts {

// One loaded archive as the removal list shows it.
struct LoadedRemessa {
    std::string remessa;    // NO_ARQ_REMESSA, trailing blanks removed
    std::string version;    // NU_VERSAO_ZAVD
    std::string manager;    // MUN_NOME of characters 3-8 of the name; empty when unknown
};

// Every row of TB_ESTAGIO_REMESSA in name order, with its municipality.
std::vector<LoadedRemessa> listLoaded(db::Transaction& tr);
// "select count(no_arq_remessa) total from tb_estagio_remessa".
std::int64_t countLoaded(db::Transaction& tr);
// "Total de arquivos DTS carregados: " + total.
std::string loadedCountLabel(std::int64_t total);
// Position of the first archive whose name begins with the text (upper-cased first); nothing
// when the text is empty or nothing matches.
std::optional<std::size_t> findRemessa(const std::vector<LoadedRemessa>& list, const std::string& text);

// What removing an archive deletes: its admissions (TB_HAIH rows) and every row it left in
// the history and per-remessa reference tables.
struct RemessaSize {
    std::int64_t aihs = 0;
    std::int64_t rows = 0;
};
RemessaSize remessaSize(db::Transaction& tr, const std::string& remessa);
// The question asked before removing: every archive with its admissions and rows.
std::string perguntaExclusao(const std::vector<std::pair<std::string, RemessaSize>>& remessas);

// Deletes each archive's history and per-remessa reference rows and, last, its load record,
// in one transaction per archive. The status sink gets "Excluindo ... " + name before each.
// Names that are not loaded are passed over as well (their statements find nothing).
void removeRemessas(db::Session& session, const std::vector<std::string>& remessas, LineSink& status);

// The months recorded in TB_PR, newest first.
std::vector<std::string> processedMonths(db::Transaction& tr);

} // namespace zav::importdts
