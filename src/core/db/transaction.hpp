#pragma once
#include <memory>

namespace Firebird {
class ITransaction;
}

namespace zav::db {

class Connection;

struct TransactionOptions {
    bool readOnly = false;
    bool wait = false;        // the program's transactions never wait for locks
    bool snapshot = false;    // false: read committed, record versions
};

// A transaction on one connection, started on demand by the first statement that needs it.
class Transaction {
public:
    explicit Transaction(Connection& connection, TransactionOptions options = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return tra_ != nullptr; }
    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    Connection& connection() const { return connection_; }
    const TransactionOptions& options() const { return options_; }
    // The engine's handle, starting the transaction when it is not active.
    Firebird::ITransaction* handle();

private:
    Connection& connection_;
    TransactionOptions options_;
    Firebird::ITransaction* tra_ = nullptr;
};

} // namespace zav::db
