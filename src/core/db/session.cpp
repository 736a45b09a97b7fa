/*
 * Implements Session as one attachment plus one Transaction built over it. exec() and execRaw()
 * run a statement and commit at once, while query() and prepare() leave the commit to the caller.
 * Two helpers read table and column names from the engine's catalog through any transaction.
 */
#include "db/session.hpp"

#include "util/text.hpp"

namespace zav::db {

using util::rtrim;

// transaction_ is declared after connection_, so connection_ is already attached when the
// Transaction is built over it; the same holds for the moved-in connection below.
Session::Session(const ConnectParams& params)
    : connection_(Connection::attach(params)), transaction_(std::make_unique<Transaction>(connection_)) {}

Session::Session(Connection&& connection)
    : connection_(std::move(connection)), transaction_(std::make_unique<Transaction>(connection_)) {}

Session::~Session() {
    // The transaction must end before the attachment does.
    transaction_.reset();
}

Statement Session::prepare(std::string_view sql, ParamStyle style) { return Statement(*transaction_, sql, style); }

std::int64_t Session::exec(std::string_view sql, const Params& params) {
    // Each pair is bound by name, so a name the text does not use throws before anything runs; the
    // commit follows only an execute that did not throw.
    Statement st(*transaction_, sql);
    for (const auto& [name, value] : params) st.set(name, value);
    const auto n = st.execute();
    transaction_->commit();
    return n;
}

void Session::execRaw(std::string_view sql) {
    Statement st(*transaction_, sql, ParamStyle::None);
    st.execute();
    transaction_->commit();
}

// Unlike exec(), there is no commit here: the returned cursor reads inside the default
// transaction, which stays open until commit().
ResultSet Session::query(std::string_view sql, const Params& params) {
    Statement st(*transaction_, sql);
    for (const auto& [name, value] : params) st.set(name, value);
    return st.open();
}

void Session::commit() { transaction_->commit(); }

// The catalog's names are blank-padded CHAR values, hence the rtrim on each row.
std::vector<std::string> listUserTables(Transaction& tr) {
    Statement st(tr, "select a.rdb$relation_name as TABELA\n"
                     "from rdb$relations a\n"
                     "where\n"
                     "a.rdb$system_flag = 0\n"
                     "ORDER BY a.rdb$Relation_name");
    std::vector<std::string> out;
    auto rs = st.open();
    while (rs.next()) out.push_back(rtrim(rs.text(0)));
    return out;
}

// The table name is compared exactly as given, so it must be spelled as the catalog stores it for
// any rows to come back.
std::vector<std::string> listColumns(Transaction& tr, const std::string& table) {
    Statement st(tr, "select rdb$field_name from rdb$relation_fields "
                     "where rdb$relation_name = :pTABLE order by rdb$field_position");
    st.set("pTABLE", table);
    std::vector<std::string> out;
    auto rs = st.open();
    while (rs.next()) out.push_back(rtrim(rs.text(0)));
    return out;
}

} // namespace zav::db
