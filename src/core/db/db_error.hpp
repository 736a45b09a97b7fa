#pragma once
#include "error.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zav::db {

// A failure reported by the database engine or client library. The message is the engine's
// own text; the codes of the whole status vector and the SQLSTATE are kept for callers that
// must tell one failure from another (a duplicate key, a conversion error, a lost connection).
class Error : public zav::Error {
public:
    Error(const std::string& message, std::vector<std::intptr_t> gdsCodes = {}, int sqlCode = 0,
          std::string sqlState = {})
        : zav::Error(message), gdsCodes_(std::move(gdsCodes)), sqlCode_(sqlCode),
          sqlState_(std::move(sqlState)) {}

    const std::vector<std::intptr_t>& gdsCodes() const { return gdsCodes_; }
    bool hasCode(std::intptr_t code) const;
    int sqlCode() const { return sqlCode_; }
    const std::string& sqlState() const { return sqlState_; }

    // Convenience tests for the failures callers handle.
    bool isDuplicateKey() const;    // unique or primary key violation
    bool isUpdateConflict() const;  // lock conflict / update conflict
    bool isLoginFailure() const;    // wrong user or password
    bool isDatabaseNotFound() const;
    // The connection to the server broke (the server ended, was shut down or cannot be reached).
    bool isConnectionLost() const;

private:
    std::vector<std::intptr_t> gdsCodes_;
    int sqlCode_ = 0;
    std::string sqlState_;
};

} // namespace zav::db
