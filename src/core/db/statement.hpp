#pragma once
#include "db/value.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {

class Transaction;

enum class ColumnType { Text, Integer, Real, Timestamp, Date, Time, Blob, Boolean, Other };

struct ColumnInfo {
    std::string name;   // alias as the engine reports it (upper case unless quoted)
    std::string relation;
    ColumnType type = ColumnType::Other;
    int sqlType = 0;    // the engine's type code without the nullable bit
    int length = 0;     // bytes
    int scale = 0;
    bool nullable = true;
};

class ResultSet;

enum class ParamStyle { Named, None };

// A prepared statement (SQL dialect 1) on a transaction. Parameters are bound by name, as
// ":pCMPT" in the text; ParamStyle::None sends the text as it is (DDL with procedure bodies).
class Statement {
public:
    Statement(Transaction& transaction, std::string_view sql, ParamStyle style = ParamStyle::Named);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    // Sets every position of the parameter; an unknown name is an error.
    Statement& set(std::string_view name, Value value);
    Statement& setNull(std::string_view name) { return set(name, Null{}); }
    bool hasParam(std::string_view name) const;
    const std::vector<std::string>& paramNames() const;

    // Runs a statement that returns no cursor; returns the rows it changed (when known).
    std::int64_t execute();
    // Opens a forward-only cursor over the result.
    ResultSet open();
    // A plain selection: a SELECT that locks nothing (not FOR UPDATE), neither a procedure
    // call nor a block that returns no rows. The engine types a block that suspends rows, a
    // selectable procedure in FROM and WITH LOCK as plain selections too.
    bool isPlainSelect() const;
    // Describes the columns of the result without running the statement.
    std::vector<ColumnInfo> columns() const;
    bool isSelect() const;
    // The engine's access plan ("PLAN (TB_PR NATURAL)"), empty when it has none; detailed,
    // one line per step with the real table names ("Table "TB_PR" as "P" Full Scan").
    std::string plan(bool detailed = false) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Sees every statement this thread prepares while it is in scope, with the engine's plan:
// the plan checks run the real reports under one and look at what they made the engine do.
class PrepareObserver {
public:
    PrepareObserver();
    virtual ~PrepareObserver();
    PrepareObserver(const PrepareObserver&) = delete;
    PrepareObserver& operator=(const PrepareObserver&) = delete;
    // `plan` is the detailed form.
    virtual void prepared(const std::string& sql, const std::string& plan) = 0;

private:
    PrepareObserver* previous_;
};

class ResultSet {
public:
    ResultSet();
    ~ResultSet();
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;

    bool next();
    void close();
    bool isOpen() const;

    int columnCount() const;
    const ColumnInfo& column(int index) const;
    // Position of a column by name (case-insensitive), -1 when absent.
    int find(std::string_view name) const;
    bool hasColumn(std::string_view name) const { return find(name) >= 0; }
    // Position of a column by name; an unknown name raises an error. Loops over many rows
    // look their columns up once and read them by position.
    int indexOf(std::string_view name) const;

    bool isNull(int index) const;
    bool isNull(std::string_view name) const { return isNull(indexOf(name)); }
    // Text as the engine gives it (CHAR columns keep their padding); NULL gives "".
    std::string text(int index) const;
    std::string text(std::string_view name) const { return text(indexOf(name)); }
    // Integer value; text columns are read as a number; NULL gives 0.
    std::int64_t integer(int index) const;
    std::int64_t integer(std::string_view name) const { return integer(indexOf(name)); }
    double real(int index) const;
    double real(std::string_view name) const { return real(indexOf(name)); }
    Timestamp timestamp(int index) const;
    Timestamp timestamp(std::string_view name) const { return timestamp(indexOf(name)); }
    Value value(int index) const;
    // The same written into `out`: a text goes into the string `out` holds, keeping its room, so
    // a loop over many rows reads its texts without a new string for each.
    void valueInto(int index, Value& out) const;

    struct Impl;

private:
    friend class Statement;
    std::unique_ptr<Impl> impl_;
};

} // namespace zav::db
