/*
 * Copies the tables of an extracted DTS database into the consolidated database through the
 * Firebird object API. transferRule uses a static map to turn a source table name into a rule:
 * target, select text, strict or tolerant mode, stamped constants and the expected month.
 * transferTable runs one rule. It prepares the select on the source, drops or refuses columns the
 * target lacks, builds a matching insert, stamps constants, rejects rows of another month, skips
 * rows whose key the target already holds, and inserts row by row or in EXECUTE BLOCK batches.
 * transferArchive checks the history tables, then runs every mapped table; nothing here commits
 * either transaction.
 */
#include "importdts/table_transfer.hpp"

#include "db/charset.hpp"
#include "db/fb_internal.hpp"
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "db/transaction.hpp"
#include "importdts/incoming_upgrade.hpp"
#include "schema/month_tables.hpp"
#include "util/text.hpp"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <optional>
#include <unordered_set>

using namespace Firebird;

namespace zav::importdts {

namespace {

// One entry per source table the import copies; transferRule returns nothing for a table without
// one.
struct MapEntry {
    std::string target;
    const char* monthColumn; // history tables: the column holding the competência of each row
    const char* select;     // "select * from " or "select distinct * from "
    const char* where;      // text between the name and the first month, nullptr: whole table
    const char* whereEnd;   // text between the two months
    // Strict tables stop at the first refused insert; tolerant ones count the refusal and go on.
    TransferMode mode;
    bool gated;             // copied only from 200903 on
};

// Built once, on the first call. History tables go whole to the name schema::nomeHistorico gives.
// Reference tables go to their own name, filtered so both validity ends equal the month, which
// selects the rows narrow left valid for that month during the upgrade.
const std::map<std::string, MapEntry>& transferMap() {
    using M = TransferMode;
    // Admission data: the whole table into its history copy.
    auto history = [](const char* current, const char* monthColumn) {
        return std::pair<const std::string, MapEntry>{
            current, {schema::nomeHistorico(current), monthColumn, "select * from ", nullptr, nullptr, M::Strict, false}};
    };
    static const std::map<std::string, MapEntry> map = {
        history("TB_ADV", "AD_CMPT"), history("TB_AIH", "AH_CMPT"), history("TB_ERR", "ER_CMPT"),
        history("TB_LA", "LA_CMPT"), history("TB_OPM", "OPM_CMPT"), history("TB_PA", "PA_CMPT"),
        history("TB_RC", "RC_CMPT"), history("TB_VPRV", "VPRV_CMPT"), history("TB_AIH_UL", "AUL_CMPT"),
        history("TB_AIH_MSG", "AMS_CMPT"),
        {"TB_TETO", {"TB_TETO", nullptr, "select * from ", "  Where te_cmpt_ini = ", " and te_cmpt_fim = ", M::Strict, false}},
        {"TB_CESAREA", {"TB_CESAREA", nullptr, "select DISTINCT * from ", "  Where ce_cmpt_ini = ", " and ce_cmpt_fim = ", M::Tolerant, false}},
        {"TB_HA", {"TB_HA", nullptr, "select distinct * from ", "  Where ha_cmpt_ini = ", " and ha_cmpt_fim = ", M::Strict, false}},
        {"TB_TC", {"TB_TC", nullptr, "select distinct * from ", " Where tc_cmpt_ini = ", " and tc_cmpt_fim = ", M::Tolerant, false}},
        {"TB_PRESTADOR", {"TB_PRESTADOR", nullptr, "select distinct * from ", " Where prest_cmpt_ini = ", " and prest_cmpt_fim = ", M::Tolerant, false}},
        {"TB_C_D", {"TB_C_D", nullptr, "select * from ", " Where C_D_cmpt_ini = ", " and C_D_cmpt_fim = ", M::Tolerant, true}},
        {"TU_PROCEDIMENTO", {"TU_PROCEDIMENTO", nullptr, "select * from ", " Where DT_INICIO_VIGENCIA = ", " and DT_FIM_VIGENCIA = ", M::Tolerant, true}},
        {"TU_PROCEDIMENTO_DETALHE", {"TU_PROCEDIMENTO_DETALHE", nullptr, "select * from ", " Where TU_PROCDET_CMPT_INI = ", " and TU_PROCDET_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_REGISTRO", {"TU_PROCEDIMENTO_REGISTRO", nullptr, "select * from ", " Where TU_PROCREG_CMPT_INI = ", " and TU_PROCREG_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_SERVICO", {"TU_PROCEDIMENTO_SERVICO", nullptr, "select * from ", " Where TU_PROCSER_CMPT_INI = ", " and TU_PROCSER_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_MODALIDADE", {"TU_PROCEDIMENTO_MODALIDADE", nullptr, "select * from ", " Where TU_PROCMOD_CMPT_INI = ", " and TU_PROCMOD_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_CID", {"TU_PROCEDIMENTO_CID", nullptr, "select * from ", " Where TU_PROCCID_CMPT_INI = ", " and TU_PROCCID_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_OCUPACAO", {"TU_PROCEDIMENTO_OCUPACAO", nullptr, "select * from ", " Where TU_PROCOCU_CMPT_INI = ", " and TU_PROCOCU_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_HABILITACAO", {"TU_PROCEDIMENTO_HABILITACAO", nullptr, "select * from ", " Where TU_PROCHAB_CMPT_INI = ", " and TU_PROCHAB_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_INCREMENTO", {"TU_PROCEDIMENTO_INCREMENTO", nullptr, "select * from ", " Where TU_PROCINC_CMPT_INI = ", " and TU_PROCINC_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_COMPATIVEL", {"TU_PROCEDIMENTO_COMPATIVEL", nullptr, "select * from ", " Where TU_PROCCOMP_CMPT_INI = ", " and TU_PROCCOMP_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_CID", {"TU_CID", nullptr, "select * from ", " Where TU_CID_CMPT_INI = ", " and TU_CID_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_LEITO", {"TU_PROCEDIMENTO_LEITO", nullptr, "select * from ", " Where TU_PROCLEI_CMPT_INI = ", " and TU_PROCLEI_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_EXCECAO_COMPATIBILIDADE", {"TU_EXCECAO_COMPATIBILIDADE", nullptr, "select * from ", " Where TU_EXCCOM_CMPT_INI = ", " and TU_EXCCOM_CMPT_FIM = ", M::Tolerant, false}},
        {"TB_GESTOR", {"TB_GESTOR", nullptr, "select * from ", nullptr, nullptr, M::Tolerant, false}},
    };
    return map;
}

// Releases the client library's objects on every path out.
template <typename T>
struct Ref {
    // After a successful free, callers clear p so the destructor does not release the object a
    // second time.
    T* p = nullptr;
    ~Ref() {
        if (p) p->release();
    }
    T* operator->() const { return p; }
};

struct Cursor {
    IResultSet* rs = nullptr;
    ~Cursor() {
        if (rs) {
            // A cursor left by an error is released without a close call that could throw.
            rs->release();
        }
    }
};

// Bytes a field takes in a message: the declared length, plus 2 for a VARCHAR's length prefix. The
// low type bit, the nullable flag, is masked off first. VARCHAR(60) takes 62 bytes and CHAR(6)
// takes 6.
unsigned fieldBytes(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i) {
    const unsigned type = meta->getType(st, i) & ~1u;
    return meta->getLength(st, i) + (type == SQL_VARYING ? 2u : 0u);
}

// Returns the target's primary key columns in key order, with the blank padding of system names
// removed. Empty when the table has no primary key.
std::vector<std::string> primaryKey(db::Transaction& tr, const std::string& table) {
    db::Statement st(tr, "select s.rdb$field_name from rdb$relation_constraints c "
                         "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                         "where c.rdb$relation_name = :pTABLE and c.rdb$constraint_type = 'PRIMARY KEY' "
                         "order by s.rdb$field_position");
    st.set("pTABLE", table);
    std::vector<std::string> cols;
    auto rs = st.open();
    while (rs.next()) cols.push_back(util::rtrim(rs.text(0)));
    return cols;
}

// A key column's value from a fetched message, as text with trailing blanks dropped (the
// engine's own comparison of CHAR and VARCHAR ignores them). Nothing for types not handled.
std::optional<std::string> keyText(const unsigned char* row, unsigned type, int scale, unsigned length,
                                   unsigned offset, unsigned nullOffset) {
    // A null key part becomes a fixed marker, so a null and a blank value, which trims to empty,
    // give different keys.
    if (*reinterpret_cast<const short*>(row + nullOffset)) return std::string("\x01NULL");
    const unsigned char* p = row + offset;
    std::string out;
    switch (type) {
    case SQL_TEXT: out.assign(reinterpret_cast<const char*>(p), length); break;
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, 2);
        out.assign(reinterpret_cast<const char*>(p + 2), len);
        break;
    }
    // Scaled integers give nothing. transferTable keys a table only when every key column has
    // scale 0, so rowKey never meets this case.
    case SQL_SHORT: {
        if (scale) return std::nullopt;
        short v;
        std::memcpy(&v, p, 2);
        return std::to_string(v);
    }
    case SQL_LONG: {
        if (scale) return std::nullopt;
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return std::to_string(v);
    }
    case SQL_INT64: {
        if (scale) return std::nullopt;
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return std::to_string(v);
    }
    default: return std::nullopt;
    }
    return util::rtrim(out);
}

// Several rows per round trip: one EXECUTE BLOCK inserts up to `capacity` rows. Each row's
// insert stands in a block of its own; for tolerant tables the block catches a refusal, which
// the engine then undoes for that row alone, and reports it in the block's output (one
// character per row: '0' written, '1' refused). Strict tables let the first error end the run.
class RowBatch {
public:
    // Holds whole fetched rows and sends them through a statement prepared for their count. The
    // offsets, null offsets and sizes locate each field in a source row, so fields are copied byte
    // for byte into the block's message.
    RowBatch(IAttachment* att, ITransaction* tr, IMessageMetadata* rowMeta, std::string table,
             std::vector<std::string> columns, std::vector<unsigned> offsets, std::vector<unsigned> nulls,
             std::vector<unsigned> sizes, bool tolerant, unsigned capacity)
        : att_(att), tr_(tr), rowMeta_(rowMeta), table_(std::move(table)), columns_(std::move(columns)),
          offsets_(std::move(offsets)), nulls_(std::move(nulls)), sizes_(std::move(sizes)), tolerant_(tolerant),
          capacity_(capacity) {}
    // Releases every statement prepared for a distinct batch size.
    ~RowBatch() {
        for (auto& [m, p] : prepared_) p.release();
    }

    // Rows per batch that keep the statement text and the message well inside the engine's
    // limits (64 KB each); 0 or 1 means batching does not pay for this table.
    static unsigned fit(const std::string& table, const std::vector<std::string>& columns, unsigned messageLength) {
        // Worked example: table TB_HA (5 characters) with ten 10-character columns gives perRow 45
        // + 10 × 65 = 695, so byText is 80. A 500-byte message gives byMessage 56000 / 528 = 106.
        // The cap of 64 is lowest and wins.
        std::size_t perRow = 40 + table.size();
        for (const auto& c : columns) perRow += 2 * c.size() + table.size() + 40;
        const std::size_t byText = 56000 / perRow;
        const std::size_t byMessage = 56000 / (messageLength + 2 * columns.size() + 8);
        return static_cast<unsigned>(std::min<std::size_t>({byText, byMessage, 64}));
    }

    bool empty() const { return rows_.empty(); }
    bool full() const { return rows_.size() >= capacity_; }
    void add(const unsigned char* row, unsigned length) { rows_.emplace_back(row, row + length); }

    // Sends the pending rows; answers, for each, whether the target refused it.
    std::vector<bool> flush(ThrowStatusWrapper& st) {
        // Row j's field i goes to block parameter f = j × n + i, each value together with its null
        // indicator.
        const unsigned m = static_cast<unsigned>(rows_.size());
        std::vector<bool> refused(m, false);
        if (m == 0) return refused;
        Prepared& p = prepare(st, m);
        std::vector<unsigned char> buffer(p.meta->getMessageLength(&st), 0);
        const unsigned n = static_cast<unsigned>(columns_.size());
        for (unsigned j = 0; j < m; ++j) {
            const unsigned char* row = rows_[j].data();
            for (unsigned i = 0; i < n; ++i) {
                const unsigned f = j * n + i;
                std::memcpy(buffer.data() + p.offsets[f], row + offsets_[i], sizes_[i]);
                std::memcpy(buffer.data() + p.nulls[f], row + nulls_[i], sizeof(short));
            }
        }
        if (tolerant_) {
            std::vector<unsigned char> out(p.out->getMessageLength(&st), 0);
            p.stmt->execute(&st, tr_, p.meta, buffer.data(), p.out, out.data());
            // The output is the VARCHAR r: a 2-byte length, then one flag per row in insert order.
            // Rows past that length keep false and are counted as written.
            unsigned short len = 0;
            std::memcpy(&len, out.data() + p.out->getOffset(&st, 0), 2);
            const char* flags = reinterpret_cast<const char*>(out.data() + p.out->getOffset(&st, 0) + 2);
            for (unsigned j = 0; j < m && j < len; ++j) refused[j] = flags[j] == '1';
        } else {
            p.stmt->execute(&st, tr_, p.meta, buffer.data(), nullptr, nullptr);
        }
        rows_.clear();
        return refused;
    }

private:
    struct Prepared {
        IStatement* stmt = nullptr;
        IMessageMetadata* meta = nullptr;
        IMessageMetadata* out = nullptr;
        std::vector<unsigned> offsets, nulls;
        void release() {
            if (out) out->release();
            if (meta) meta->release();
            if (stmt) stmt->release();
        }
    };

    Prepared& prepare(ThrowStatusWrapper& st, unsigned m) {
        // One statement is prepared per distinct row count: full batches share one, and a final
        // shorter batch prepares another.
        if (auto it = prepared_.find(m); it != prepared_.end()) return it->second;
        const unsigned n = static_cast<unsigned>(columns_.size());
        std::string params, body, cols;
        for (unsigned i = 0; i < n; ++i) cols += (i ? "," : "") + columns_[i];
        for (unsigned j = 0; j < m; ++j) {
            std::string values;
            for (unsigned i = 0; i < n; ++i) {
                const std::string name = "P" + std::to_string(j) + "_" + std::to_string(i);
                // Each parameter takes its column's type through "type of column", so the value is
                // declared exactly as the target column is.
                params += (params.empty() ? "" : ",") + name + " type of column " + table_ + "." + columns_[i] + " = ?";
                values += (i ? ",:" : ":") + name;
            }
            const std::string insert = "insert into " + table_ + " (" + cols + ") values (" + values + ");";
            // In tolerant mode each insert sits in its own begin..end with "when any", so a
            // refused row appends '1' and the next insert still runs. Strict blocks have no
            // handler, so the first error fails the whole block.
            body += tolerant_ ? "begin " + insert + " r = r || '0'; when any do r = r || '1'; end " : insert + " ";
        }
        const std::string sql = "execute block (" + params + ")" +
                                (tolerant_ ? " returns (r varchar(" + std::to_string(m) + ")) as begin r = ''; "
                                           : " as begin ") +
                                body + (tolerant_ ? "suspend; end" : "end");
        Prepared p;
        try {
            const std::string text = db::utf8ToCp1252(sql);
            p.stmt = att_->prepare(&st, tr_, 0, text.c_str(), db::detail::kDialect, 0);
            IMetadataBuilder* b = db::detail::master()->getMetadataBuilder(&st, n * m);
            struct BuilderGuard {
                IMetadataBuilder* b;
                ~BuilderGuard() { b->release(); }
            } guard{b};
            for (unsigned j = 0; j < m; ++j)
                for (unsigned i = 0; i < n; ++i) {
                    const unsigned f = j * n + i;
                    // Or-ing the type with 1 makes each parameter accept nulls, so the null
                    // indicators copied from source rows take effect.
                    b->setType(&st, f, rowMeta_->getType(&st, i) | 1u);
                    b->setSubType(&st, f, rowMeta_->getSubType(&st, i));
                    b->setLength(&st, f, rowMeta_->getLength(&st, i));
                    b->setCharSet(&st, f, rowMeta_->getCharSet(&st, i));
                    b->setScale(&st, f, rowMeta_->getScale(&st, i));
                }
            p.meta = b->getMetadata(&st);
            for (unsigned f = 0; f < n * m; ++f) {
                p.offsets.push_back(p.meta->getOffset(&st, f));
                p.nulls.push_back(p.meta->getNullOffset(&st, f));
            }
            if (tolerant_) p.out = p.stmt->getOutputMetadata(&st);
        } catch (...) {
            p.release();
            throw;
        }
        return prepared_.emplace(m, p).first->second;
    }

    IAttachment* att_;
    ITransaction* tr_;
    IMessageMetadata* rowMeta_;
    std::string table_;
    std::vector<std::string> columns_;
    std::vector<unsigned> offsets_, nulls_, sizes_;
    bool tolerant_;
    unsigned capacity_;
    std::vector<std::vector<unsigned char>> rows_;
    std::map<unsigned, Prepared> prepared_;
};

// Whether rows go to the target in batches: always through a server, where each round trip
// costs more than the insert itself; for the embedded engine only when asked
// (ZAVDTS_IMPORT_BATCH=1; =0 turns batching off everywhere).
bool batchRows(db::Transaction& target) {
    // A non-empty ZAVDTS_IMPORT_BATCH decides alone: a value whose first character is '1' turns
    // batching on, and any other value turns it off.
    if (const char* v = std::getenv("ZAVDTS_IMPORT_BATCH"); v && *v) return *v == '1';
    return db::isRemoteName(target.connection().params().database);
}

} // namespace

std::optional<TransferRule> transferRule(const std::string& sourceTable, const std::string& month,
                                         const std::string& remessa) {
    // Unmapped tables, and gated tables before 200903, yield nothing and are not copied.
    const auto it = transferMap().find(sourceTable);
    if (it == transferMap().end()) return std::nullopt;
    const MapEntry& e = it->second;
    if (e.gated && !(month >= "200903")) return std::nullopt;
    TransferRule r;
    r.source = sourceTable;
    r.target = e.target;
    r.mode = e.mode;
    if (e.monthColumn) r.monthColumn = e.monthColumn;
    r.query = std::string(e.select) + sourceTable;
    if (e.where) {
        // For TB_HA in 200905 the query becomes "select distinct * from TB_HA  Where ha_cmpt_ini =
        // " + the month literal + " and ha_cmpt_fim = " + the literal again. targetWhere keeps
        // just the filter, so the count and the key read reuse it.
        r.targetWhere = std::string(e.where) + db::sqlLiteral(month) + e.whereEnd + db::sqlLiteral(month);
        r.query += r.targetWhere;
    }
    // Constants and the expected month are added only with a remessa name, and the month only for
    // history tables.
    if (!remessa.empty()) {
        for (auto& c : copiedConstants(sourceTable, remessa)) r.constants.emplace_back(std::move(c.column), std::move(c.value));
        if (!r.monthColumn.empty()) r.month = month;
    }
    return r;
}

TableCounts transferTable(db::Transaction& source, db::Transaction& target, const TransferRule& rule,
                          Progress& progress) {
    const auto started = std::chrono::steady_clock::now();
    TableCounts counts;
    counts.source = rule.source;
    counts.target = rule.target;
    const bool tolerant = rule.mode == TransferMode::Tolerant;
    // Keys are read only for tolerant tables; strict tables never skip a row.
    const std::vector<std::string> key = tolerant ? primaryKey(target, rule.target) : std::vector<std::string>{};

    IAttachment* srcAtt = source.connection().handle();
    IAttachment* dstAtt = target.connection().handle();
    // One status wrapper serves every call below, and the guard disposes of it on every path.
    ThrowStatusWrapper status(db::detail::master()->getStatus());
    struct StatusGuard {
        ThrowStatusWrapper& s;
        ~StatusGuard() { s.dispose(); }
    } guard{status};

    Ref<IStatement> select, insert;
    Ref<IMessageMetadata> rowMeta;
    Cursor cursor;
    std::vector<unsigned> rowOffsets, rowNulls, rowSizes;
    std::vector<int> keyColumns;  // source position of each key column
    std::vector<std::string> columnNames;
    std::vector<unsigned char> row;

    try {
        std::string query = db::utf8ToCp1252(rule.query);
        select.p = srcAtt->prepare(&status, source.handle(), 0, query.c_str(), db::detail::kDialect,
                                   IStatement::PREPARE_PREFETCH_METADATA);
        rowMeta.p = select->getOutputMetadata(&status);

        // Archives of other producing versions may carry columns the consolidated layout does
        // not have. Reference tables are copied with the columns both sides know; a history
        // table with an unknown column is refused as a whole.
        {
            const auto targetColumns = db::listColumns(target, rule.target);
            const std::unordered_set<std::string> known(targetColumns.begin(), targetColumns.end());
            std::vector<std::string> kept;
            for (unsigned i = 0, count = rowMeta->getCount(&status); i < count; ++i) {
                const std::string name = db::cp1252ToUtf8(rowMeta->getField(&status, i));
                // Any source column the target lacks is recorded in leftOut.
                if (known.count(name)) kept.push_back(name);
                else counts.leftOut.push_back(name);
            }
            if (!counts.leftOut.empty() && !tolerant)
                throw ColumnMismatch("A tabela " + rule.source + " do DTS tem a coluna " + counts.leftOut.front() +
                                     ", que a tabela " + rule.target + " do banco consolidado não tem.");
            // For a tolerant table with dropped columns, the "*" is replaced by the kept list:
            // "select distinct * from TB_TC ..." becomes "select distinct A, B from TB_TC ...",
            // keeping " from" and the filter. When no column is kept, the query stays as it was.
            const auto star = rule.query.find("* from ");
            if (!counts.leftOut.empty() && !kept.empty() && star != std::string::npos) {
                std::string list;
                for (const auto& c : kept) list += (list.empty() ? "" : ", ") + c;
                query = db::utf8ToCp1252(rule.query.substr(0, star) + list + rule.query.substr(star + 1));
                // The old metadata and statement are let go before the new prepare, and each
                // pointer is cleared so its guard does not release it again.
                rowMeta.p->release();
                rowMeta.p = nullptr;
                select->free(&status);
                select.p = nullptr;
                select.p = srcAtt->prepare(&status, source.handle(), 0, query.c_str(), db::detail::kDialect,
                                           IStatement::PREPARE_PREFETCH_METADATA);
                rowMeta.p = select->getOutputMetadata(&status);
            }
        }
        // From here on, n and rowMeta describe the possibly narrowed select.
        const unsigned n = rowMeta->getCount(&status);

        // The insert names the source's columns; its parameters take the source row as it was
        // fetched, so each value reaches the target in its own type without conversion here.
        std::string sql = "insert into " + rule.target + " (";
        std::string values;
        for (unsigned i = 0; i < n; ++i) {
            // A BLOB or ARRAY field in a message holds an id rather than its data, so such columns
            // are refused.
            const unsigned type = rowMeta->getType(&status, i) & ~1u;
            const std::string name = db::cp1252ToUtf8(rowMeta->getAlias(&status, i));
            if (type == SQL_BLOB || type == SQL_ARRAY)
                throw zav::Error("A tabela " + rule.source + " do DTS tem a coluna " + name +
                                 " de um tipo que a importação não copia.");
            sql += (i ? "," : "") + name;
            values += i ? ",?" : "?";
            columnNames.push_back(name);
            rowOffsets.push_back(rowMeta->getOffset(&status, i));
            rowNulls.push_back(rowMeta->getNullOffset(&status, i));
            rowSizes.push_back(fieldBytes(&status, rowMeta.p, i));
            // Records the source position of each target key column. A key column the select lacks
            // keeps -1, which later turns keying off.
            for (std::size_t k = 0; k < key.size(); ++k)
                if (name == key[k]) {
                    if (keyColumns.size() < key.size()) keyColumns.resize(key.size(), -1);
                    keyColumns[k] = static_cast<int>(i);
                }
        }
        sql += ") values (" + values + ")";
        const std::string insertText = db::utf8ToCp1252(sql);

        // Values the copy writes into every row as it passes: the bytes of the field as the
        // message holds it (a CHAR blank-padded, a VARCHAR after its length).
        struct Fixed {
            unsigned offset, nullOffset;
            std::string bytes;
        };
        std::vector<Fixed> fixed;
        // Renders a constant as its message bytes. A value too long for the column, or a column
        // that is neither CHAR nor VARCHAR, gives nothing and the table is refused. "X" in CHAR(3)
        // becomes "X" plus two blanks; in a VARCHAR it becomes length 1 in two host-order bytes,
        // then "X".
        auto fieldImage = [&](unsigned i, const std::string& utf8) -> std::optional<std::string> {
            const unsigned type = rowMeta->getType(&status, i) & ~1u;
            const unsigned length = rowMeta->getLength(&status, i);
            std::string text = db::utf8ToCp1252(utf8);
            if (text.size() > length || (type != SQL_TEXT && type != SQL_VARYING)) return std::nullopt;
            if (type == SQL_TEXT) return text.append(length - text.size(), ' ');
            const auto n = static_cast<unsigned short>(text.size());
            return std::string(reinterpret_cast<const char*>(&n), 2) + text;
        };
        // A constant whose column the source row lacks matches no field and is not written.
        for (const auto& [column, value] : rule.constants)
            for (unsigned i = 0; i < n; ++i)
                if (columnNames[i] == column) {
                    auto image = fieldImage(i, value);
                    if (!image)
                        throw zav::Error("A coluna " + column + " da tabela " + rule.source + " do DTS não comporta \"" +
                                         value + "\".");
                    fixed.push_back({rowOffsets[i], rowNulls[i], std::move(*image)});
                }
        // The competência every row must carry, compared as the engine would (trailing blanks
        // do not count); a column of another type is checked by reading the table first.
        int monthAt = -1;
        bool monthVarying = false;
        std::string monthText;
        // Only a CHAR or VARCHAR month column is checked row by row. For any other type,
        // refuseOtherMonths reads the source first and throws if it finds another month.
        if (!rule.month.empty())
            for (unsigned i = 0; i < n; ++i)
                if (columnNames[i] == rule.monthColumn) {
                    const unsigned type = rowMeta->getType(&status, i) & ~1u;
                    if (type == SQL_TEXT || type == SQL_VARYING) {
                        monthAt = static_cast<int>(i);
                        monthVarying = type == SQL_VARYING;
                        monthText = util::rtrim(db::utf8ToCp1252(rule.month));
                    } else {
                        refuseOtherMonths(source, rule.source, rule.monthColumn, rule.month);
                    }
                }
        // A null month counts as another month. CHAR '200905' and VARCHAR '200905  ' both match
        // 200905 once trailing blanks are dropped.
        auto otherMonth = [&](const unsigned char* data) {
            const unsigned i = static_cast<unsigned>(monthAt);
            if (*reinterpret_cast<const short*>(data + rowNulls[i])) return true;
            const char* p = reinterpret_cast<const char*>(data + rowOffsets[i]);
            std::size_t len = rowSizes[i];
            if (monthVarying) {
                unsigned short v;
                std::memcpy(&v, p, 2);
                p += 2;
                len = v;
            }
            while (len > 0 && p[len - 1] == ' ') --len;
            return len != monthText.size() || std::memcmp(p, monthText.data(), len) != 0;
        };
        insert.p = dstAtt->prepare(&status, target.handle(), 0, insertText.c_str(), db::detail::kDialect, 0);

        // Tolerant tables: the keys of the target's rows of this month are read once; a row
        // whose key is among them (or was inserted earlier in this run) is already there.
        bool keyed = tolerant && !key.empty() && keyColumns.size() == key.size();
        for (int c : keyColumns)
            if (c < 0) keyed = false;
        std::vector<unsigned> keyType, keyLen, keyOff, keyNull;
        std::vector<int> keyScale;
        std::unordered_set<std::string> present;
        if (keyed) {
            for (std::size_t k = 0; k < key.size(); ++k) {
                const unsigned i = static_cast<unsigned>(keyColumns[k]);
                keyType.push_back(rowMeta->getType(&status, i) & ~1u);
                keyScale.push_back(rowMeta->getScale(&status, i));
                keyLen.push_back(rowMeta->getLength(&status, i));
                keyOff.push_back(rowOffsets[i]);
                keyNull.push_back(rowNulls[i]);
                const unsigned t = keyType.back();
                if (!(t == SQL_TEXT || t == SQL_VARYING || t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) ||
                    keyScale.back() != 0)
                    keyed = false;
            }
        }
        if (keyed) {
            std::string cols;
            for (std::size_t k = 0; k < key.size(); ++k) cols += (k ? ", " : "") + key[k];
            // For reference tables, targetWhere limits this read to the month's rows of the
            // target.
            db::Statement existing(target, "select " + cols + " from " + rule.target + rule.targetWhere,
                                   db::ParamStyle::None);
            auto rs = existing.open();
            while (rs.next()) {
                std::string composite;
                for (std::size_t k = 0; k < key.size(); ++k) {
                    // Target keys are built the same way rowKey builds source keys: cp1252 text,
                    // trailing blanks dropped, null as the same marker, and each part followed by
                    // a 0x1F separator. This way a key such as (X, 5) reads alike on both sides.
                    composite += util::rtrim(rs.isNull(static_cast<int>(k))
                                                 ? std::string("\x01NULL")
                                                 : db::utf8ToCp1252(rs.text(static_cast<int>(k))));
                    composite += '\x1f';
                }
                present.insert(std::move(composite));
            }
        }
        auto rowKey = [&](const unsigned char* data) {
            std::string composite;
            for (std::size_t k = 0; k < keyType.size(); ++k) {
                composite += *keyText(data, keyType[k], keyScale[k], keyLen[k], keyOff[k], keyNull[k]);
                composite += '\x1f';
            }
            return composite;
        };

        // The fetch buffer is sized to the final select's message.
        row.assign(rowMeta->getMessageLength(&status), 0);
        const unsigned messageLength = rowMeta->getMessageLength(&status);
        std::unique_ptr<RowBatch> batch;
        if (batchRows(target)) {
            const unsigned capacity = RowBatch::fit(rule.target, columnNames, messageLength);
            // A capacity of 0 or 1 leaves batch empty, and rows then go one at a time.
            if (capacity > 1)
                batch = std::make_unique<RowBatch>(dstAtt, target.handle(), rowMeta.p, rule.target, columnNames,
                                                   rowOffsets, rowNulls, rowSizes, tolerant, capacity);
        }
        // Keys of the rows waiting in the batch, in order: known present once written.
        std::vector<std::string> pendingKeys;
        std::unordered_set<std::string> pendingSet;
        auto flush = [&] {
            if (!batch || batch->empty()) return;
            const auto refused = batch->flush(status);
            // refused follows batch order, so it lines up index by index with pendingKeys.
            for (std::size_t j = 0; j < refused.size(); ++j) {
                if (refused[j]) {
                    ++counts.refused;
                } else {
                    ++counts.inserted;
                    // Keys of written rows join present, so later rows with the same key are
                    // counted as present.
                    if (keyed) present.insert(std::move(pendingKeys[j]));
                }
            }
            pendingKeys.clear();
            pendingSet.clear();
        };

        // The rows to copy, counted first, so the progress can tell how far the copy is.
        std::int64_t total = 0;
        {
            // The count uses the same table and filter without DISTINCT, so for distinct queries
            // it can exceed the rows fetched. It only scales the progress display.
            db::Statement count(source, "select count(*) from " + rule.source + rule.targetWhere);
            auto rs = count.open();
            if (rs.next()) total = rs.integer(0);
        }
        cursor.rs = select->openCursor(&status, source.handle(), nullptr, nullptr, rowMeta.p, 0);
        progress.start(rule.source + " → " + rule.target, total);
        while (cursor.rs->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
            if (progress.cancelled()) throw Cancelled();
            ++counts.read;
            // The month is checked on the row as fetched, before any constant is stamped.
            if (monthAt >= 0 && otherMonth(row.data()))
                throw OtherMonth("A tabela " + rule.source + " do DTS tem linhas de outra competência.");
            // On every row, constants overwrite the fetched bytes and clear their field's null
            // indicator.
            for (const Fixed& f : fixed) {
                std::memcpy(row.data() + f.offset, f.bytes.data(), f.bytes.size());
                std::memset(row.data() + f.nullOffset, 0, sizeof(short));
            }
            std::string thisKey;
            if (keyed) {
                thisKey = rowKey(row.data());
                // A row whose key waits in the batch is judged once that row is written or
                // refused, as the row-by-row rule would.
                if (pendingSet.count(thisKey)) flush();
                // Two successive rows with key K: the first waits in the batch, and the second
                // forces a flush. If the first was written, K is in present and the second counts
                // as present; if it was refused, the second is tried.
                if (present.count(thisKey)) {
                    ++counts.present;
                    progress.advance(1);
                    continue;
                }
            }
            if (batch) {
                batch->add(row.data(), messageLength);
                if (keyed) {
                    pendingSet.insert(thisKey);
                    pendingKeys.push_back(std::move(thisKey));
                } else {
                    // Unkeyed rows get an empty placeholder so pendingKeys stays aligned with the
                    // batch.
                    pendingKeys.emplace_back();
                }
                if (batch->full()) flush();
            } else if (tolerant) {
                // The engine undoes a refused statement by itself; the transaction goes on.
                try {
                    // Without batching, a tolerant insert that the engine refuses is counted and
                    // the loop moves on.
                    insert->execute(&status, target.handle(), rowMeta.p, row.data(), nullptr, nullptr);
                    ++counts.inserted;
                    if (keyed) present.insert(std::move(thisKey));
                } catch (const FbException&) {
                    ++counts.refused;
                }
            } else {
                // Strict insert: any engine error leaves the loop and ends the table.
                insert->execute(&status, target.handle(), rowMeta.p, row.data(), nullptr, nullptr);
                ++counts.inserted;
            }
            progress.advance(1);
        }
        // The last partial batch is written before the cursor closes, and batch.reset releases its
        // prepared blocks.
        flush();
        batch.reset();
        cursor.rs->close(&status);
        cursor.rs = nullptr;
        select->free(&status);
        select.p = nullptr;
        insert->free(&status);
        insert.p = nullptr;
        progress.finish();
        counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    } catch (const FbException& e) {
        // Engine errors from any step are converted with the table pair as context, while the
        // guards release whatever was prepared.
        throw db::detail::toError(e.getStatus(), rule.source + " → " + rule.target);
    }
    return counts;
}

// Only history tables are checked: every column of the target must exist in the source table.
// Missing A, B and C reads "A, B e C". This runs before any row is copied.
void checkHistoryTables(db::Transaction& source, db::Transaction& target, const std::string& month) {
    for (const std::string& table : db::listUserTables(source)) {
        const auto rule = transferRule(table, month);
        // Tables without a month column are reference tables and are not checked here.
        if (!rule || rule->monthColumn.empty()) continue;

        const auto sourceColumns = db::listColumns(source, table);
        const std::unordered_set<std::string> present(sourceColumns.begin(), sourceColumns.end());
        std::vector<std::string> missing;
        for (const auto& c : db::listColumns(target, rule->target))
            if (!present.count(c)) missing.push_back(c);
        if (!missing.empty()) {
            std::string list;
            for (std::size_t i = 0; i < missing.size(); ++i)
                list += (i == 0 ? "" : i + 1 == missing.size() ? " e " : ", ") + missing[i];
            throw ColumnMismatch("A tabela " + table + " do DTS não tem " +
                                 (missing.size() == 1 ? "a coluna " : "as colunas ") + list + ", que a tabela " +
                                 rule->target + " do banco consolidado guarda.");
        }
    }
}

void refuseOtherMonths(db::Transaction& source, const std::string& table, const std::string& monthColumn,
                       const std::string& month) {
    // Rows of another month would be filed under it, out of sight of the archive's month.
    db::Statement st(source, "select distinct " + monthColumn + " from " + table + " where " + monthColumn +
                                 " is distinct from :pCMPT order by 1");
    st.set("pCMPT", month);
    // Collects each differing value once. Nulls are included because "is distinct from" counts
    // them as different, and they are shown as "vazia".
    std::vector<std::string> others;
    auto rs = st.open();
    while (rs.next()) others.push_back(rs.isNull(0) ? std::string("vazia") : util::rtrim(rs.text(0)));
    // The result set is closed before any throw.
    rs.close();
    if (!others.empty()) {
        constexpr std::size_t kShown = 6;
        std::string list;
        for (std::size_t i = 0; i < others.size() && i < kShown; ++i) list += (i ? ", " : "") + others[i];
        // With eight other months, six are listed, followed by " e mais 2".
        if (others.size() > kShown) list += " e mais " + std::to_string(others.size() - kShown);
        throw ColumnMismatch("A tabela " + table + " do DTS tem linhas " +
                             (others.size() == 1 ? "da competência " : "das competências ") + list + " (coluna " +
                             monthColumn + "), e o arquivo é da competência " + month + ".");
    }
}

std::vector<TableCounts> transferArchive(db::Transaction& source, db::Transaction& target, const std::string& month,
                                         const std::string& remessa, Progress& progress) {
    // The column check for every history table runs first, so a missing column stops the archive
    // before any row is written.
    checkHistoryTables(source, target, month);
    std::vector<TableCounts> all;
    for (const std::string& table : db::listUserTables(source)) {
        // Cancellation is checked per table here and per row inside transferTable.
        if (progress.cancelled()) throw Cancelled();
        const auto rule = transferRule(table, month, remessa);
        if (!rule) continue;
        try {
            all.push_back(transferTable(source, target, *rule, progress));
        } catch (const OtherMonth&) {
            // Replaces the per-row error with the list of offending months when refuseOtherMonths
            // finds any; otherwise the OtherMonth itself is rethrown.
            refuseOtherMonths(source, table, rule->monthColumn, month);
            throw;
        }
    }
    return all;
}

} // namespace zav::importdts
