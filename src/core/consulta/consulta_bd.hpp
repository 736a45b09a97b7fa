#pragma once
// The query tool: read-only statements typed by the user, the list of tables and columns, the
// predefined statements, export to a delimited text file, and .sql files.
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "error.hpp"
#include "progress.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {
class Connection;
}

namespace zav::consulta {

inline constexpr const char* kVerifique = "Verifique o comando.";
inline constexpr const char* kExportacaoConcluida = "Exportação concuída com sucesso";

// A statement refused by the word check or by the engine; its text is "Verifique o comando.".
class ComandoRecusado : public Error {
public:
    explicit ComandoRecusado(std::string detail = {}) : Error(kVerifique), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// The 42 forbidden words, in order; a trailing blank is part of a word.
const std::vector<std::string>& palavrasProibidas();
// The statement as it is checked and run: every line break becomes one blank.
std::string normaliza(std::string_view text);
// Whether the text is free of every forbidden word, compared without regard to case.
bool comandoPermitido(std::string_view text);
// The statement that lists user tables and their columns, without the protected tables.
std::string comandoListaTabelas();

struct ConsultaPredefinida {
    std::string item;
    std::string sql;
};
const std::vector<ConsultaPredefinida>& consultasPredefinidas();

// Runs the tool's statements. Every statement runs in a read-only transaction of its own, so
// no statement of any form can change the database, whatever the word check lets through.
class ConsultaBD {
public:
    explicit ConsultaBD(db::Connection& connection);
    ~ConsultaBD();

    // Checks and opens a statement; ComandoRecusado on a forbidden word or any failure.
    db::ResultSet executar(std::string_view text);
    db::ResultSet listaTabelas();
    void fechar();

private:
    void recusaGeradores(const std::string& sql);
    db::Connection& connection_;
    std::unique_ptr<db::Transaction> tr_;
    std::unique_ptr<db::Statement> st_;
};

// A column's value as the export and the grid show it: text as stored, numbers with ","
// before decimals, dates "dd/mm/yyyy" (with the time when it is not midnight), NULL empty.
std::string textoColuna(const db::ResultSet& rs, int column);

// Writes every remaining row of the result, one line per row, the columns separated by
// `separador` (at most 5 characters), without header or quoting. Progress every 100 rows.
// The file appears under its name only when complete. Returns the number of rows written.
std::int64_t exportar(db::ResultSet& rs, const std::filesystem::path& file, const std::string& separador,
                      Progress* progress = nullptr);

void salvarConsulta(const std::filesystem::path& file, const std::string& text);
std::string carregarConsulta(const std::filesystem::path& file);

} // namespace zav::consulta
