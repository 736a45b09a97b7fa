#pragma once
// Generation of the REDUZIDA file (one record per approved admission of a manager and month)
// and, on request, of the SP file (one record per procedure line), from the history tables.
//
// Meant to run on a worker thread: it touches only the transaction it is given (nothing else may
// use that connection meanwhile), reports its log lines through a LineSink ("hh:nn  " + text,
// or an empty text for the empty line before the closing and the final line; isBoldLogLine
// tells the lines a window shows in bold after their time) and its progress through a Progress
// (one stage whose total is the admissions to read, one step per admission; cancelled() stops
// it before the next admission). Both sinks are called on the generating thread.
// Failures are raised as zav::Error; the tables are then dropped, never left half written
// under their real names.
#include "error.hpp"
#include "line_sink.hpp"
#include "progress.hpp"
#include "reduzida/dbf_writer.hpp"
#include "shell/module_lock.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zav::db {
class Transaction;
}

namespace zav::reduzida {

// Texts of the generation log.
inline constexpr const char* kLogIniciando = "Iniciando geração do arquivo Reduzida";
inline constexpr const char* kLogLidas = "AIHs lidas ...: ";
inline constexpr const char* kLogFinalizando = "Finalizando geração do arquivo Reduzida";
inline constexpr const char* kLogTotalLidos = "Total de lidos AIH: ";
inline constexpr const char* kLogTotalGravados = "Total de gravados : ";
inline constexpr const char* kLogFinalizado = "Finalizado!";
// Raised when a REDUZIDA record cannot be filled; detail() tells why.
inline constexpr const char* kProblemasGravacao = "Problemas na gravacao do arquivo";
// Activity text of the module lock while the generation window is open.
inline constexpr const char* kModuloGerandoReduzida = shell::kModuloGerandoReduzida;
// The window's warning.
inline constexpr const char* kAvisoCompetencias = "Atencao: reduzida somente e´gerada para competencias encerradas!";

// The window's path edit starts at this name in the current folder.
inline constexpr const char* kArquivoModelo = "REDUZIDAanoMes.DBF";
// The question the window asks when a file exists at the path of its edit.
std::string perguntaSubstituir(const std::string& path);

// Whether a log line (as sent to the sink, time included) is one the window shows in bold
// after its time: the opening, closing and final lines.
bool isBoldLogLine(const std::string& line);
// Whether a log line only tells how far the reading is ("AIHs lidas ...: N", every thousand
// admissions): the progress a quiet run leaves out.
bool isProgressLogLine(const std::string& line);

class GenerationError : public Error {
public:
    GenerationError(const std::string& message, std::string detail) : Error(message), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// File names: "REDUZIDA_" + manager + "_" + month + ".DBF" and "SP_" + manager + "_" + month + ".DBF".
std::string reduzidaFileName(const std::string& gestor, const std::string& cmpt);
std::string spFileName(const std::string& gestor, const std::string& cmpt);

// The field layouts of the two tables (83 fields, record of 460 bytes; 25 fields, 153 bytes).
const std::vector<DbfField>& reduzidaFields();
const std::vector<DbfField>& spFields();

// Days of stay (DIAS_PERM).
int calculaPermanencia(const std::string& ident, const std::string& dtInternacao, const std::string& dtSaida);

struct ReduzidaRequest {
    std::string gestor;            // GE_COD_OE of the chosen manager
    std::string cmpt;              // AAAAMM
    std::filesystem::path folder;  // where both files are written
    bool gerarSP = false;
};

struct ReduzidaResult {
    std::int64_t lidos = 0;      // approved admissions read
    std::int64_t gravados = 0;   // REDUZIDA records written
    std::int64_t linhasSP = 0;   // SP records written
    std::filesystem::path reduzida;
    std::filesystem::path sp;    // empty when not asked for
};

// The files of the request that exist already and the generation would replace (REDUZIDA,
// then SP when asked for), full paths.
std::vector<std::filesystem::path> arquivosExistentes(const ReduzidaRequest& request);

class GeraReduzida {
public:
    GeraReduzida(db::Transaction& transaction, LineSink& log, Progress& progress);

    // Clock of the log lines ("hh:nn") and date of the DBF headers; tests fix them.
    std::function<std::string()> horaMinuto;
    std::function<DbfDate()> hoje = todayLocal;

    ReduzidaResult run(const ReduzidaRequest& request);

private:
    void log(const std::string& text);

    db::Transaction& tr_;
    LineSink& log_;
    Progress& progress_;
};

} // namespace zav::reduzida
