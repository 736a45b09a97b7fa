#pragma once
// The query tool: read-only statements typed by the user, the list of tables and columns, the
// predefined statements, export to a delimited text file, and .sql files.
#include "db/connection.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "error.hpp"
#include "progress.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zav::consulta {

inline constexpr const char* kVerifique = "Verifique o comando.";
inline constexpr const char* kExportacaoConcluida = "Exportação concuída com sucesso";

// Reasons of a refusal, in the user's words.
inline constexpr const char* kSoSelect = "só SELECT ou WITH";
inline constexpr const char* kTabelaNaoPermitida = "tabela não permitida: ";

// A statement refused by the word check or by the engine; its text is "Verifique o comando.",
// and detail() says why in one line ("só SELECT ou WITH", "tabela não permitida: TB_CONTROLE",
// "tabela não encontrada: NADA", or the engine's own first words for anything else). A
// statement too long or too deeply chained has the reason and the limit as its text instead.
class ComandoRecusado : public Error {
public:
    explicit ComandoRecusado(std::string detail = {}, const std::string& message = kVerifique)
        : Error(message), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// What a refusal tells the user, in one line: "Verifique o comando. (REASON)", or the limit's
// own text for a statement too long or too deeply chained. The query window and the command
// line say the same.
std::string textoDaRecusa(const ComandoRecusado& refusal);

// Why the word check refuses a statement (comandoPermitido false): a first word other than
// SELECT or WITH, a protected table, or the forbidden word found.
std::string motivoPalavraProibida(std::string_view text);
// Why the engine refused a statement of the query user, from its text: a table the user may not
// read, a table that does not exist, or the engine's message in one line.
std::string motivoDoMotor(std::string_view engineText);

// The 42 forbidden words, in order; a trailing blank is part of a word.
const std::vector<std::string>& palavrasProibidas();
// The statement as it is checked and run: every line break becomes one blank.
std::string normaliza(std::string_view text);
// Whether the text is free of every forbidden word, compared without regard to case. Any
// white space (tab, line break, other control characters) stands for the blank after a word,
// and so does a comment. The check gives the refusal its message early; what confines the
// tool is its own database user (usuario_consulta.hpp).
bool comandoPermitido(std::string_view text);
// The words of a statement outside quoted text ('…', "…", q'{…}' and the other q'…' forms)
// and comments, upper-cased, in order.
std::vector<std::string> palavrasDoComando(std::string_view sql);
// The statement as the engine gets it: each "--" comment, which ends at the end of its line,
// becomes one blank, then every line break becomes one blank (normaliza).
std::string comandoExecutado(std::string_view text);

// Limits of a statement, checked before the engine sees it: the engine reads an expression
// as a tree and walks it recursively on the caller's stack, so a chain of thousands of
// conditions or operations, or as deep a nesting, would end the program.
// The typed text, in bytes:
inline constexpr std::size_t kTamanhoMaximo = 64 * 1024;
// How deep the statement's expressions may go, counted from above: the parentheses open at
// one point plus, on each open level, its longest chain of operators since the level's last
// comma (conditions AND, OR, NOT; comparisons; arithmetic and ||; CASE and WHEN) and one for
// each other kind of operator on that level.
inline constexpr std::size_t kEncadeamentoMaximo = 2000;
std::string mensagemTamanho(std::size_t bytes);
std::string mensagemEncadeamento();
// The depth of a statement as kEncadeamentoMaximo counts it; read in one pass, no recursion.
std::size_t encadeamento(std::string_view sql);

// The statement that lists user tables and their columns, without the protected tables.
std::string comandoListaTabelas();

struct ConsultaPredefinida {
    std::string item;
    std::string sql;
};
const std::vector<ConsultaPredefinida>& consultasPredefinidas();

// Runs the tool's statements on an attachment of its own, made with `params` (the query
// user's, see conexaoConsulta): the engine itself refuses every table, sequence and procedure
// the user holds no privilege on. Each statement runs in a read-only transaction and must be a
// plain SELECT by the engine's own statement type.
// A statement stopped by the time limit or by the user; its text says which ("consulta
// interrompida após 120 s", "consulta cancelada").
class ConsultaInterrompida : public Error {
public:
    using Error::Error;
};

// The time a statement may run (opening and reading its rows) unless the user sets another.
inline constexpr int kLimitePadraoSegundos = 120;

class ConsultaBD {
public:
    explicit ConsultaBD(db::ConnectParams params);
    ~ConsultaBD();

    // How long a statement may run, from executar() until its rows are read or the next
    // statement; 0 for no limit. Past it the engine cancels the statement: the open or the
    // fetch in hand fails and interrompida() tells why.
    void limiteDeTempo(int segundos) { limiteSegundos_ = segundos; }
    int limiteDeTempo() const { return limiteSegundos_; }
    // Cancels the statement running now (from another thread: the window's Cancel button).
    void cancelar();
    // Whether the last statement was stopped by the limit or by cancelar(), and the words for it.
    bool interrompida() const;
    std::string motivoInterrupcao() const;

    // Checks and opens a statement; ComandoRecusado on a statement over the limits above, a
    // forbidden word, a statement that is not a plain selection, or any failure of the engine.
    // A failure to attach, or a database where the query user holds no privilege (never
    // installed), raises zav::Error instead.
    db::ResultSet executar(std::string_view text);
    db::ResultSet listaTabelas();
    // The tables the query user may read (those it holds SELECT on), in name order.
    std::vector<std::string> tabelasPermitidas();
    // The columns of one of those tables, in their order: name, type and length as the table
    // list shows them. ComandoRecusado ("tabela não permitida: X") for any other table.
    struct Coluna {
        std::string nome;
        std::string tipo;
        int tamanho = 0;
    };
    std::vector<Coluna> colunas(const std::string& tabela);
    void fechar();

private:
    db::Connection& conexao();
    void recusaGeradores(const std::string& sql);
    void iniciaCronometro();
    void paraCronometro();
    db::ConnectParams params_;
    db::Connection connection_;
    std::unique_ptr<db::Transaction> tr_;
    std::unique_ptr<db::Statement> st_;
    int limiteSegundos_ = kLimitePadraoSegundos;
    // The limit's watch: a thread that cancels the statement when the time is up.
    struct Cronometro;
    std::unique_ptr<Cronometro> cronometro_;
    std::atomic<int> interrupcao_{0};  // 0 none, 1 the time limit, 2 cancelled by the user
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
