#pragma once
// The runs of the analytic provenance report share one work table, TB_LAIH29, among every
// station of the database: each run writes its rows under a key of its own, reads only those and
// removes them when it ends. Rows a killed run left behind are removed by the next run of the
// same station, and by any run a day later.
#include "db/value.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zav::db {
class Session;
class Transaction;
} // namespace zav::db

namespace zav::reports::laih29 {

// The key of a run, 14 characters as the table's key column takes: the server's time of the run's
// start in seconds since 2000-01-01 and the number of the run's transaction, each in base 36
// (digits and capital letters, 6 and 8 places). Two runs at once have different transactions and
// two runs of one transaction different seconds, so no two runs share a key; keys of later
// seconds sort after earlier ones as text.
std::string chave(const db::Timestamp& inicio, std::uint64_t transacao);
// Keys of runs started more than a day before `inicio` sort below this one (also those of the
// older "yyyymmddhhnnss" stamps).
std::string limiteDeUmDia(const db::Timestamp& inicio);

// What one station remembers of its runs of a database, in a file of its cache folder: the key
// and the process of each run it started and has not yet closed.
class MemoriaDaEstacao {
public:
    explicit MemoriaDaEstacao(std::filesystem::path arquivo);
    // Records a run of this process and answers the keys of the station's earlier runs whose
    // process has ended (killed before it removed its rows).
    std::vector<std::string> registra(const std::string& banco, const std::string& chave);
    void esquece(const std::string& banco, const std::string& chave);
    // The file in the cache folder of this user on this computer.
    static std::filesystem::path arquivoPadrao();

private:
    std::filesystem::path arquivo_;
};

// A run's hold on the work table: opening it makes the run's key from the server, removes the
// rows of runs started more than a day before and of this station's killed runs and records the
// run; closing it removes the run's rows and forgets it. Each step is committed.
class Execucao {
public:
    Execucao(db::Session& session, MemoriaDaEstacao memoria);
    const std::string& chave() const { return chave_; }
    void fecha();

private:
    db::Session& session_;
    MemoriaDaEstacao memoria_;
    std::string banco_, chave_;
};

} // namespace zav::reports::laih29
