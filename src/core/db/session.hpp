#pragma once
#include "db/connection.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zav::db {

using Params = std::vector<std::pair<std::string, Value>>;

// One attachment and the program's default transaction (read committed, record versions,
// no wait), started on demand. Every data-changing statement run through exec() is
// committed at once.
class Session {
public:
    explicit Session(const ConnectParams& params);
    explicit Session(Connection&& connection);
    ~Session();

    Connection& connection() { return connection_; }
    Transaction& transaction() { return *transaction_; }

    Statement prepare(std::string_view sql, ParamStyle style = ParamStyle::Named);
    // Runs a statement with parameters and commits the default transaction.
    std::int64_t exec(std::string_view sql, const Params& params = {});
    // Runs DDL or a procedure body as it is, and commits.
    void execRaw(std::string_view sql);
    ResultSet query(std::string_view sql, const Params& params = {});
    void commit();

private:
    Connection connection_;
    std::unique_ptr<Transaction> transaction_;
};

// Names of the user tables in name order, trimmed (system tables left out).
std::vector<std::string> listUserTables(Transaction& tr);
// Column names of a table in their position order, trimmed.
std::vector<std::string> listColumns(Transaction& tr, const std::string& table);

} // namespace zav::db
