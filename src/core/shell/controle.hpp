#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zav::db {
class Transaction;
}

namespace zav::shell {

// Display text of a version number: 450 -> "4.50", with " Beta" / " Beta n" for betas,
// -1 -> "inexistente".
std::string TextoVersao(int versao, int beta);

// Commits every active transaction of the list; one whose commit fails is rolled back and the
// walk goes on with the rest. Answers false when any commit failed.
bool ConfirmaTransacoes(const std::vector<db::Transaction*>& transactions);

// The control row of the consolidated database: the versions it was brought to, whether it is
// a production database, and the advisory lock that one module at a time takes.
class TControle {
public:
    // Reads the versions at once; when they match, also the lock state.
    TControle(db::Transaction& transaction, int versaoBD, int beta, int versaoPrograma);

    bool ChecaVersoes();
    bool LeControle(bool test);
    void BloqueiaModulo(const std::string& nome);
    void LiberaBloqueio();

    // The lock as it stands in the row, whether or not a month is open: EmAtualizacao,
    // ModuloAtivo (the holder's name, "" when free) and Contador. Answers EmAtualizacao.
    bool LeBloqueio();
    // Takes the lock for the module only when nobody holds it, in one statement, so two
    // stations can never both have it; committed at once. Answers false (the holder read into
    // ModuloAtivo and Contador) when another module holds it.
    bool TentaBloquear(const std::string& nome);
    // Gives the lock back only when this module still holds it; a lock cleared by hand and
    // taken by another module meanwhile stays with that module.
    void LiberaSeDono(const std::string& nome);

    // A connection, other than this one, of a program that holds the module lock, as the
    // engine's monitoring shows it.
    struct DonoBloqueio {
        std::int64_t conexao = 0;
        std::string modulo;    // the module its mark names
        std::string usuario;   // database login
        std::string endereco;  // remote address ("" on the embedded engine)
        std::string processo;  // program file and process id, as far as the engine knows them
    };
    // The connections other than this one that carry the lock's mark (import and REDUZIDA mark
    // the connection that takes the lock; the engine drops the mark with the connection,
    // however its program ends). Through a server the monitoring shows only connections of
    // the same login: stations that attach with one login see each other.
    std::vector<DonoBloqueio> DonosAtivos();
    // After LeBloqueio: the lock in the row belongs to a module that marks its connection and
    // no connection carries the mark any more: its program ended without giving it back, and
    // the next module takes it over.
    bool BloqueioAbandonado();
    // Text of a holder for messages: "conexão 12, usuário ZAVDTS, 10.0.0.5, /usr/bin/zavdts-cli (pid 4242)".
    static std::string TextoDono(const DonoBloqueio& dono);

    // "Sistema ocupado." message shown when a module finds the lock held.
    std::string TextoOcupado() const;

    // Transactions committed after taking or releasing the lock (the program's transactions);
    // by default the one given at creation.
    void setTransactionsToConfirm(std::vector<db::Transaction*> list) { confirm_ = std::move(list); }

    bool VersoesOk = false;
    int VersaoPrograma = 0;
    int Beta = 0;
    int VersaoBD = 0;
    int VersaoProgramaBD = -1;
    bool ProgramaOk = false;
    int VersaoBDBD = -1;
    bool BDOk = false;
    int VersaoMeraxiBD = -1;
    std::string ModuloAtivo;
    bool EmAtualizacao = false;
    int Contador = 0;
    bool PermiteRelease = true;
    bool ProcessamentoAtivo = false;

private:
    db::Transaction& tr_;
    std::vector<db::Transaction*> confirm_;
};

} // namespace zav::shell
