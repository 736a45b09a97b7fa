/*
 * Wraps Firebird's object interface for prepared statements and their cursors. A Statement reads
 * named parameters, converts the text to Windows-1252 bytes, prepares it in a transaction and
 * keeps all its state in a shared Impl. set() fills per-position values, and inputMessage() packs
 * them into an input message at each execute() or open(). open() returns a ResultSet whose Impl
 * shares the statement's Impl, so the prepared statement lives as long as any cursor over it. The
 * ResultSet readers decode the fetched row buffer by column type. Every engine call goes through
 * detail::call with a throwing status wrapper.
 */
#include "db/statement.hpp"

#include "db/charset.hpp"
#include "db/connection.hpp"
#include "db/fb_internal.hpp"
#include "db/named_params.hpp"
#include "db/transaction.hpp"
#include "util/text.hpp"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace Firebird;

namespace zav::db {

namespace {

// Upper-cases each byte with std::toupper; parameter and column names are compared in this form.
std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

using util::rtrim;

// Maps an engine type code, with its nullable bit already cleared, to the program's column kind.
// Whole-number types with a negative scale are fixed-point decimals, so a NUMERIC(9,2) stored as
// SQL_LONG with scale -2 counts as Real.
ColumnType classify(unsigned t, int scale) {
    switch (t) {
    case SQL_TEXT:
    case SQL_VARYING: return ColumnType::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scale < 0 ? ColumnType::Real : ColumnType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ColumnType::Real;
    case SQL_TIMESTAMP: return ColumnType::Timestamp;
    case SQL_TYPE_DATE: return ColumnType::Date;
    case SQL_TYPE_TIME: return ColumnType::Time;
    case SQL_BLOB: return ColumnType::Blob;
    case SQL_BOOLEAN: return ColumnType::Boolean;
    default: return ColumnType::Other;
    }
}

// A null metadata pointer, as for a statement without output columns, gives an empty list.
std::vector<ColumnInfo> describe(IMessageMetadata* meta) {
    std::vector<ColumnInfo> cols;
    if (!meta) return cols;
    detail::call([&](ThrowStatusWrapper* st) {
        const unsigned n = meta->getCount(st);
        for (unsigned i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = rtrim(cp1252ToUtf8(meta->getAlias(st, i)));
            // Falls back to the field name when the engine reports an empty alias.
            if (c.name.empty()) c.name = rtrim(cp1252ToUtf8(meta->getField(st, i)));
            c.relation = rtrim(cp1252ToUtf8(meta->getRelation(st, i)));
            // The low bit of a Firebird type code marks a nullable column; clearing it lets the
            // code compare equal to the SQL_* constants.
            c.sqlType = static_cast<int>(meta->getType(st, i)) & ~1;
            c.length = static_cast<int>(meta->getLength(st, i));
            c.scale = meta->getScale(st, i);
            c.nullable = meta->isNullable(st, i);
            c.type = classify(static_cast<unsigned>(c.sqlType), c.scale);
            cols.push_back(std::move(c));
        }
    });
    return cols;
}

std::string formatReal(double v) {
    char buf[64];
    // %.15g keeps at most 15 significant digits and drops trailing zeros: 0.1 prints as "0.1" and
    // 1e20 as "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Writes a scaled integer as exact decimal text without going through double. For 12345 at scale
// -2 the digits are "12345", and '.' goes two places from the end, giving "123.45". For -5 at
// scale -3 the digits "5" are padded to "0005" so that one digit stays before the point, giving
// "-0.005". A non-negative scale multiplies by ten per step: 7 at scale 2 gives "700".
std::string formatScaled(std::int64_t v, int scale) {
    if (scale >= 0) {
        for (int i = 0; i < scale; ++i) v *= 10;
        return std::to_string(v);
    }
    const bool neg = v < 0;
    std::string digits = std::to_string(neg ? -v : v);
    const auto places = static_cast<std::size_t>(-scale);
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    return neg ? "-" + digits : digits;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct Statement::Impl {
    // The transaction the statement was prepared in and runs in; the statement does not own it.
    Transaction* tr = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // A name used twice in the text appears twice here; uniqueNames keeps each name once, in order
    // of first appearance, for paramNames().
    std::vector<std::string> names;   // one per position
    std::vector<std::string> uniqueNames;
    // values and bound run parallel to names; bound marks the positions that set() reached, and
    // inputMessage() refuses to run while any position is unset.
    std::vector<Value> values;
    std::vector<bool> bound;
    // The engine's statement type, read once at prepare and tested by isSelect() and
    // isPlainSelect().
    unsigned type = 0;
    // The text as the caller gave it, before parameter parsing, passed to the prepare observer.
    std::string sqlText;

    // Releases both metadata objects and frees the statement. stmt is cleared before the free so a
    // later pass cannot free it again, and any failure is swallowed because a destructor must not
    // throw.
    ~Impl() {
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt) {
            try {
                IStatement* s = stmt;
                stmt = nullptr;
                detail::call([&](ThrowStatusWrapper* st) { s->free(st); });
            } catch (...) {
                // The attachment may be gone already; nothing else to release.
            }
        }
    }

    // Input message metadata, kept while the types and sizes of the values stay the same (a
    // statement executed once per row then builds it once).
    IMessageMetadata* inMeta = nullptr;
    // The (type, length) pair of each position that inMeta was built for; a new input metadata is
    // built only when a call's pairs differ.
    std::vector<std::pair<unsigned, unsigned>> inSignature;
    // Filled at prepare; it is zero for non-text parameters.
    std::vector<unsigned> describedLength;  // byte length of each text parameter as the engine describes it

    // Builds the input message: each value with a type of its own (text as VARCHAR, at least as
    // long as the value, so nothing is blank-padded). The metadata stays owned by the statement.
    std::pair<IMessageMetadata*, std::vector<unsigned char>> inputMessage(ThrowStatusWrapper* st) {
        // A statement without parameters passes no metadata and no buffer to the engine.
        const unsigned n = static_cast<unsigned>(values.size());
        if (n == 0) return {nullptr, {}};
        for (unsigned i = 0; i < n; ++i)
            if (!bound[i]) throw Error("Parâmetro não informado: " + names[i]);
        std::vector<std::string> texts(n);
        std::vector<std::pair<unsigned, unsigned>> sig(n);
        for (unsigned i = 0; i < n; ++i) {
            const Value& v = values[i];
            // room is the parameter's described text length, or 0 when it is not text.
            const unsigned room = i < describedLength.size() ? describedLength[i] : 0;
            if (std::holds_alternative<std::string>(v)) {
                texts[i] = utf8ToCp1252(std::get<std::string>(v));
                // The length is max(1, bytes, room), so a string shorter than the described length
                // keeps the same signature. With room 40, the values "ab" and "abcdef" both give
                // (VARYING, 40) and reuse inMeta, while a 50-byte value gives 50 and forces a
                // rebuild. The 1 keeps an empty string from asking for a zero-length VARCHAR.
                sig[i] = {SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>({1, texts[i].size(), room}))};
            } else if (std::holds_alternative<std::int64_t>(v)) {
                sig[i] = {SQL_INT64, 8};
            } else if (std::holds_alternative<double>(v)) {
                sig[i] = {SQL_DOUBLE, 8};
            } else if (std::holds_alternative<Timestamp>(v)) {
                sig[i] = {SQL_TIMESTAMP, 8};
            } else {
                // A null is sent as a VARCHAR of the described length, so a null in a text slot
                // matches the signature a short text value would have there.
                sig[i] = {SQL_VARYING, std::max(1u, room)};
            }
        }
        // The metadata is built when there is none yet or when the signature changed from the last
        // call.
        if (!inMeta || sig != inSignature) {
            if (inMeta) {
                inMeta->release();
                inMeta = nullptr;
            }
            IMetadataBuilder* b = detail::master()->getMetadataBuilder(st, n);
            try {
                for (unsigned i = 0; i < n; ++i) {
                    // Adding 1 sets the nullable bit, which makes the engine read each position's
                    // null indicator.
                    b->setType(st, i, sig[i].first + 1);
                    b->setLength(st, i, sig[i].second);
                    // Text is declared as WIN1252, the charset that utf8ToCp1252 produced above.
                    if (sig[i].first == SQL_VARYING) b->setCharSet(st, i, detail::kCharsetWin1252);
                    if (sig[i].first == SQL_INT64) b->setScale(st, i, 0);
                }
                inMeta = b->getMetadata(st);
            } catch (...) {
                b->release();
                throw;
            }
            b->release();
            inSignature = sig;
        }
        IMessageMetadata* meta = inMeta;
        // The buffer starts zeroed, and each value goes to the offset and null-indicator offset
        // that the metadata gives.
        std::vector<unsigned char> buf(meta->getMessageLength(st), 0);
        for (unsigned i = 0; i < n; ++i) {
            unsigned char* p = buf.data() + meta->getOffset(st, i);
            auto* nul = reinterpret_cast<short*>(buf.data() + meta->getNullOffset(st, i));
            // Each indicator is cleared first; only a Null value sets it to -1, in the last
            // branch.
            const Value& v = values[i];
            *nul = 0;
            if (std::holds_alternative<std::string>(v)) {
                // VARCHAR layout: a two-byte length followed by the bytes themselves.
                const auto len = static_cast<unsigned short>(texts[i].size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, texts[i].data(), len);
            } else if (std::holds_alternative<std::int64_t>(v)) {
                const std::int64_t x = std::get<std::int64_t>(v);
                std::memcpy(p, &x, 8);
            } else if (std::holds_alternative<double>(v)) {
                const double x = std::get<double>(v);
                std::memcpy(p, &x, 8);
            } else if (std::holds_alternative<Timestamp>(v)) {
                const Timestamp& t = std::get<Timestamp>(v);
                ISC_TIMESTAMP ts;
                // encodeDate and encodeTime turn the calendar fields into the engine's date and
                // time encoding.
                ts.timestamp_date = detail::util()->encodeDate(t.year, t.month, t.day);
                ts.timestamp_time = detail::util()->encodeTime(t.hour, t.minute, t.second, t.fraction);
                std::memcpy(p, &ts, sizeof ts);
            } else {
                *nul = -1;
            }
        }
        // The metadata stays owned by this Impl and is reused on later calls; only the buffer goes
        // to the caller.
        return {meta, std::move(buf)};
    }
};

namespace {
// One observer per thread: only the innermost PrepareObserver alive on the calling thread sees
// each prepare.
thread_local PrepareObserver* activeObserver = nullptr;
}

// Order matters here: names are parsed first, the values and bound slots are sized from them, and
// only then is the statement prepared.
Statement::Statement(Transaction& transaction, std::string_view sql, ParamStyle style)
    : impl_(std::make_shared<Impl>()) {
    impl_->tr = &transaction;
    impl_->sqlText = std::string(sql);
    std::string text;
    if (style == ParamStyle::Named) {
        // parseNamedParams gives the text the engine receives and the parameter name of each
        // placeholder position.
        ParsedSql parsed = parseNamedParams(sql);
        text = std::move(parsed.sql);
        impl_->names = std::move(parsed.names);
    } else {
        // Other styles send the text unchanged and leave names empty, so set() throws for any
        // name.
        text = std::string(sql);
    }
    // Keeps one copy of each name, in order of first appearance.
    for (const auto& n : impl_->names)
        if (std::find(impl_->uniqueNames.begin(), impl_->uniqueNames.end(), n) == impl_->uniqueNames.end())
            impl_->uniqueNames.push_back(n);
    impl_->values.assign(impl_->names.size(), Null{});
    impl_->bound.assign(impl_->names.size(), false);
    // The statement text goes to the engine as Windows-1252 bytes, like the parameter values.
    const std::string bytes = utf8ToCp1252(text);
    Transaction& tr = transaction;
    detail::call([&](ThrowStatusWrapper* st) {
        // PREPARE_PREFETCH_METADATA fetches the type and the metadata together with the prepare.
        impl_->stmt = tr.connection().handle()->prepare(st, tr.handle(), 0, bytes.c_str(), detail::kDialect,
                                                        IStatement::PREPARE_PREFETCH_METADATA);
        impl_->type = impl_->stmt->getType(st);
        impl_->outMeta = impl_->stmt->getOutputMetadata(st);
        IMessageMetadata* described = impl_->stmt->getInputMetadata(st);
        if (described) {
            const unsigned count = described->getCount(st);
            for (unsigned i = 0; i < count; ++i) {
                // Records each input's length so inputMessage() can size text slots to at least
                // the described length; the length is capped at 32765 bytes, and non-text inputs
                // get 0.
                const unsigned t = described->getType(st, i) & ~1u;
                const bool text = t == SQL_TEXT || t == SQL_VARYING;
                impl_->describedLength.push_back(text ? std::min(described->getLength(st, i), 32765u) : 0u);
            }
            described->release();
        }
    });
    // Runs only after a prepare that succeeded; the observer gets the original text and the
    // detailed plan.
    if (activeObserver) activeObserver->prepared(impl_->sqlText, plan(true));
}

Statement::~Statement() = default;

// Constructing an observer makes it the active one on this thread and remembers the previous one,
// and destroying it restores that one, so observers must be destroyed in reverse order of
// construction.
PrepareObserver::PrepareObserver() : previous_(activeObserver) { activeObserver = this; }
PrepareObserver::~PrepareObserver() { activeObserver = previous_; }
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

// A leading ':' is stripped and the name is upper-cased, so set(":id", 5) and set("ID", 5) both
// bind every position named ID. An unknown name throws. The method returns *this so calls can be
// chained.
Statement& Statement::set(std::string_view name, Value value) {
    const std::string key = upper(name.starts_with(":") ? name.substr(1) : name);
    bool found = false;
    for (std::size_t i = 0; i < impl_->names.size(); ++i) {
        if (impl_->names[i] == key) {
            impl_->values[i] = value;
            impl_->bound[i] = true;
            found = true;
        }
    }
    if (!found) throw Error("Parâmetro inexistente: " + std::string(name));
    return *this;
}

// Unlike set(), the name is only upper-cased here, so it must be given without a leading ':'.
bool Statement::hasParam(std::string_view name) const {
    const std::string key = upper(name);
    return std::find(impl_->names.begin(), impl_->names.end(), key) != impl_->names.end();
}

const std::vector<std::string>& Statement::paramNames() const { return impl_->uniqueNames; }

// Both a plain SELECT and a SELECT ... FOR UPDATE count as selects; isPlainSelect() leaves out the
// FOR UPDATE form.
bool Statement::isSelect() const {
    return impl_->type == isc_info_sql_stmt_select || impl_->type == isc_info_sql_stmt_select_for_upd;
}

bool Statement::isPlainSelect() const { return impl_->type == isc_info_sql_stmt_select; }

std::vector<ColumnInfo> Statement::columns() const { return describe(impl_->outMeta); }

// Gives an empty string when the engine returns no plan; the text is converted from Windows-1252
// to UTF-8.
std::string Statement::plan(bool detailed) const {
    return detail::call([&](ThrowStatusWrapper* st) {
        const char* p = impl_->stmt->getPlan(st, detailed);
        return p ? cp1252ToUtf8(p) : std::string();
    });
}

std::int64_t Statement::execute() {
    return detail::call([&](ThrowStatusWrapper* st) {
        auto [inMeta, inBuf] = impl_->inputMessage(st);
        std::vector<unsigned char> outBuf;
        IMessageMetadata* out = nullptr;
        // An output buffer is passed only for a non-select that returns columns, such as a
        // procedure call returning one row; that row is dropped, and only the affected count comes
        // back. Selects read their rows through open().
        if (!isSelect() && impl_->outMeta && impl_->outMeta->getCount(st) > 0) {
            out = impl_->outMeta;
            outBuf.resize(out->getMessageLength(st));
        }
        impl_->stmt->execute(st, impl_->tr->handle(), inMeta, inMeta ? inBuf.data() : nullptr, out,
                             out ? outBuf.data() : nullptr);
        return static_cast<std::int64_t>(impl_->stmt->getAffectedRecords(st));
    });
}

// ---------------------------------------------------------------------------------------------

struct ResultSet::Impl {
    // Shares the statement's state, so the prepared statement and its transaction pointer outlive
    // the Statement object while this cursor lives.
    std::shared_ptr<Statement::Impl> stmt;
    IResultSet* rs = nullptr;
    IMessageMetadata* meta = nullptr;
    // One row laid out as the output metadata describes it, overwritten by each fetch.
    std::vector<unsigned char> buf;
    std::vector<ColumnInfo> cols;
    std::vector<std::string> upperNames;  // for look-ups by name without allocating per call
    std::vector<unsigned> offsets, nullOffsets;
    // True only after a fetch that returned a row; until then every column reads as null.
    bool hasRow = false;

    ~Impl() { closeCursor(); }

    // rs is cleared first so the cursor is never closed twice. If close() fails, the interface is
    // released instead, and the error is swallowed because this also runs from the destructor.
    void closeCursor() {
        if (!rs) return;
        IResultSet* r = rs;
        rs = nullptr;
        try {
            detail::call([&](ThrowStatusWrapper* st) { r->close(st); });
        } catch (...) {
            r->release();
        }
    }

    const unsigned char* data(int i) const { return buf.data() + offsets[static_cast<std::size_t>(i)]; }
    // A non-zero indicator marks a null value.
    bool null(int i) const {
        return *reinterpret_cast<const short*>(buf.data() + nullOffsets[static_cast<std::size_t>(i)]) != 0;
    }

    // Opens the blob by its id in the statement's transaction and appends up to 16 KiB per
    // getSegment call until RESULT_NO_DATA. It closes the blob on success, and on failure releases
    // it and rethrows. The bytes come back as the engine stores them, and the caller converts
    // them.
    std::string blobText(int i) const {
        ISC_QUAD id;
        std::memcpy(&id, data(i), sizeof id);
        std::string out;
        detail::call([&](ThrowStatusWrapper* st) {
            IBlob* blob = stmt->tr->connection().handle()->openBlob(st, stmt->tr->handle(), &id, 0, nullptr);
            try {
                char chunk[16384];
                for (;;) {
                    unsigned len = 0;
                    const int r = blob->getSegment(st, sizeof chunk, chunk, &len);
                    if (r == IStatus::RESULT_NO_DATA) break;
                    out.append(chunk, len);
                }
                blob->close(st);
            } catch (...) {
                blob->release();
                throw;
            }
        });
        return out;
    }
};

// Parameters are packed again for each open. The cursor uses the output metadata from the prepare,
// so rows land in the layout described then.
ResultSet Statement::open() {
    ResultSet result;
    auto impl = std::make_unique<ResultSet::Impl>();
    impl->stmt = impl_;
    detail::call([&](ThrowStatusWrapper* st) {
        auto [inMeta, inBuf] = impl_->inputMessage(st);
        impl->rs = impl_->stmt->openCursor(st, impl_->tr->handle(), inMeta, inMeta ? inBuf.data() : nullptr,
                                           impl_->outMeta, 0);
        impl->meta = impl_->outMeta;
        impl->buf.assign(impl->meta->getMessageLength(st), 0);
        const unsigned n = impl->meta->getCount(st);
        for (unsigned i = 0; i < n; ++i) {
            // Offsets are read once here so that the readers never call into the metadata for each
            // value.
            impl->offsets.push_back(impl->meta->getOffset(st, i));
            impl->nullOffsets.push_back(impl->meta->getNullOffset(st, i));
        }
    });
    impl->cols = describe(impl->meta);
    // Names are upper-cased once so that find() does no allocation per call.
    for (const auto& c : impl->cols) impl->upperNames.push_back(upper(c.name));
    result.impl_ = std::move(impl);
    return result;
}

ResultSet::ResultSet() = default;
ResultSet::~ResultSet() = default;
ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;

bool ResultSet::isOpen() const { return impl_ && impl_->rs; }

bool ResultSet::next() {
    if (!isOpen()) return false;
    // The fetch overwrites buf in place.
    const int r = detail::call([&](ThrowStatusWrapper* st) { return impl_->rs->fetchNext(st, impl_->buf.data()); });
    impl_->hasRow = (r == IStatus::RESULT_OK);
    // After the last row the cursor is closed at once, so isOpen() turns false and later calls
    // return false without calling the engine.
    if (!impl_->hasRow) impl_->closeCursor();
    return impl_->hasRow;
}

void ResultSet::close() {
    // Calling close more than once does nothing after the first call.
    if (impl_) impl_->closeCursor();
}

int ResultSet::columnCount() const { return impl_ ? static_cast<int>(impl_->cols.size()) : 0; }

// at() throws std::out_of_range for an index outside the columns.
const ColumnInfo& ResultSet::column(int index) const { return impl_->cols.at(static_cast<std::size_t>(index)); }

// Compares without regard to case, testing lengths first. It returns the first matching column, or
// -1 when no name matches or there is no cursor.
int ResultSet::find(std::string_view name) const {
    if (!impl_) return -1;
    for (std::size_t i = 0; i < impl_->upperNames.size(); ++i) {
        const std::string& u = impl_->upperNames[i];
        if (u.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < u.size(); ++k)
            if (u[k] != static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])))) {
                same = false;
                break;
            }
        if (same) return static_cast<int>(i);
    }
    return -1;
}

// Same search as find(), but a missing name throws an Error naming the column.
int ResultSet::indexOf(std::string_view name) const {
    const int i = find(name);
    if (i < 0) throw Error("Coluna inexistente no resultado: " + std::string(name));
    return i;
}

// Gives true when there is no current row. The call to column() checks the index, so a bad index
// throws before the buffer is read.
bool ResultSet::isNull(int index) const {
    if (!impl_ || !impl_->hasRow) return true;
    (void)column(index);
    return impl_->null(index);
}

namespace {
// A text column's bytes as the engine holds them; nothing for a column of another type.
std::optional<std::string_view> textBytes(const ColumnInfo& c, const unsigned char* p) {
    // SQL_TEXT spans the full declared length with its blank padding, which callers such as
    // listUserTables trim; SQL_VARYING starts with a two-byte length.
    switch (c.sqlType) {
    case SQL_TEXT: return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(c.length));
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, 2);
        return std::string_view(reinterpret_cast<const char*>(p + 2), len);
    }
    default: return std::nullopt;
    }
}
} // namespace

// Turns any column into text. Null gives an empty string. Text is converted from Windows-1252 to
// UTF-8, scaled integers are written exactly, floating values with 15 significant digits, and
// booleans as "true" or "false". Blobs are read whole, and dates, times and timestamps as
// YYYY-MM-DD and hh:mm:ss with the fraction dropped. Any other type gives an empty string.
std::string ResultSet::text(int index) const {
    if (isNull(index)) return {};
    const ColumnInfo& c = column(index);
    const unsigned char* p = impl_->data(index);
    if (const auto bytes = textBytes(c, p)) return cp1252ToUtf8(*bytes);
    switch (c.sqlType) {
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, p, 2);
        return formatScaled(v, c.scale);
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return formatScaled(v, c.scale);
    }
    case SQL_INT64: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return formatScaled(v, c.scale);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return formatReal(real(index));
    case SQL_BOOLEAN: return *p ? "true" : "false";
    case SQL_BLOB: return cp1252ToUtf8(impl_->blobText(index));
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
        const Timestamp t = timestamp(index);
        char buf[32];
        if (c.sqlType == SQL_TYPE_TIME)
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        else if (c.sqlType == SQL_TYPE_DATE)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                          t.minute, t.second);
        return buf;
    }
    default: return {};
    }
}

// Null gives 0. Scaled values are rounded to the nearest integer with halves going away from zero:
// 12345 at scale -2 is 123.45, which gives 123, and 12350 is 123.5, which gives 124. Other types
// are read through text() and must parse whole as an integer, so "4.2" throws.
std::int64_t ResultSet::integer(int index) const {
    if (isNull(index)) return 0;
    const ColumnInfo& c = column(index);
    const unsigned char* p = impl_->data(index);
    auto scaled = [&](std::int64_t v) {
        if (c.scale >= 0) return v;
        double d = static_cast<double>(v);
        for (int i = 0; i < -c.scale; ++i) d /= 10;
        return static_cast<std::int64_t>(std::llround(d));
    };
    switch (c.sqlType) {
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, p, 2);
        return scaled(v);
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return scaled(v);
    }
    case SQL_INT64: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return scaled(v);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return static_cast<std::int64_t>(std::llround(real(index)));
    case SQL_BOOLEAN: return *p ? 1 : 0;
    default: {
        const std::string t = util::trim(text(index));
        if (t.empty()) return 0;
        std::int64_t v = 0;
        // from_chars does not accept a leading '+', so the sign is skipped; a '-' is left for it
        // to read.
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
        if (ec != std::errc() || ptr != t.data() + t.size())
            throw Error("'" + t + "' não é um valor inteiro válido (" + c.name + ")");
        return v;
    }
    }
}

// Null gives 0. Scaled integers are divided by ten once per step: 12345 at scale -2 gives 123.45.
// Other types are read through text() and parsed with std::stod, and a text that does not parse
// throws an Error naming the column.
double ResultSet::real(int index) const {
    if (isNull(index)) return 0;
    const ColumnInfo& c = column(index);
    const unsigned char* p = impl_->data(index);
    auto scaled = [&](std::int64_t v) {
        double d = static_cast<double>(v);
        for (int i = 0; i < -c.scale; ++i) d /= 10;
        return d;
    };
    switch (c.sqlType) {
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, p, 2);
        return scaled(v);
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return scaled(v);
    }
    case SQL_INT64: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        // In dialect 1 a NUMERIC(15,2) column is a double that already holds the real value.
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default: {
        const std::string t = text(index);
        try {
            std::size_t used = 0;
            const double v = std::stod(t, &used);
            return v;
        } catch (...) {
            throw Error("'" + t + "' não é um valor numérico válido (" + c.name + ")");
        }
    }
    }
}

// Null gives a default Timestamp. A DATE column leaves the time fields at zero, and a TIME column
// leaves the date fields at zero. Any other type throws.
Timestamp ResultSet::timestamp(int index) const {
    Timestamp t;
    if (isNull(index)) return t;
    const ColumnInfo& c = column(index);
    const unsigned char* p = impl_->data(index);
    unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, frac = 0;
    if (c.sqlType == SQL_TIMESTAMP) {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        detail::util()->decodeDate(ts.timestamp_date, &y, &m, &d);
        detail::util()->decodeTime(ts.timestamp_time, &hh, &mm, &ss, &frac);
    } else if (c.sqlType == SQL_TYPE_DATE) {
        ISC_DATE dt;
        std::memcpy(&dt, p, sizeof dt);
        detail::util()->decodeDate(dt, &y, &m, &d);
    } else if (c.sqlType == SQL_TYPE_TIME) {
        ISC_TIME tm;
        std::memcpy(&tm, p, sizeof tm);
        detail::util()->decodeTime(tm, &hh, &mm, &ss, &frac);
    } else {
        throw Error("A coluna " + c.name + " não é uma data.");
    }
    t.year = static_cast<int>(y);
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(hh);
    t.minute = static_cast<int>(mm);
    t.second = static_cast<int>(ss);
    t.fraction = static_cast<int>(frac);
    return t;
}

// Integer, Real and the three date kinds get their own readers; Boolean, Blob, Text and Other come
// back as text.
Value ResultSet::value(int index) const {
    if (isNull(index)) return Null{};
    const ColumnInfo& c = column(index);
    switch (c.type) {
    case ColumnType::Integer: return integer(index);
    case ColumnType::Real: return real(index);
    case ColumnType::Timestamp:
    case ColumnType::Date:
    case ColumnType::Time: return timestamp(index);
    default: return text(index);
    }
}

// When out already holds a string and the column is text, the bytes are converted into that string
// in place, so a loop that reads rows into the same Value reuses its storage. Otherwise the value
// is read through value().
void ResultSet::valueInto(int index, Value& out) const {
    if (isNull(index)) {
        out = Null{};
        return;
    }
    const ColumnInfo& c = column(index);
    if (auto* s = std::get_if<std::string>(&out)) {
        if (const auto bytes = textBytes(c, impl_->data(index))) {
            cp1252ToUtf8(*bytes, *s);
            return;
        }
    }
    out = value(index);
}

} // namespace zav::db
