#include "importdts/table_transfer.hpp"

#include "db/charset.hpp"
#include "db/fb_internal.hpp"
#include "db/session.hpp"
#include "db/transaction.hpp"

#include <ibase.h>

#include <cstring>
#include <map>
#include <optional>
#include <unordered_set>

using namespace Firebird;

namespace zav::importdts {

namespace {

std::string literal(const std::string& text) {
    std::string s = "'";
    for (char c : text) {
        s += c;
        if (c == '\'') s += '\'';
    }
    return s + "'";
}

struct MapEntry {
    const char* target;
    const char* select;     // "select * from " or "select distinct * from "
    const char* where;      // text between the name and the first month, nullptr: whole table
    const char* whereEnd;   // text between the two months
    TransferMode mode;
    bool gated;             // copied only from 200903 on
};

const std::map<std::string, MapEntry>& transferMap() {
    using M = TransferMode;
    static const std::map<std::string, MapEntry> map = {
        {"TB_ADV", {"TB_HADV", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_AIH", {"TB_HAIH", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_ERR", {"TB_HERR", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_LA", {"TB_HLA", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_OPM", {"TB_HOPM", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_PA", {"TB_HPA", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_RC", {"TB_HRC", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_VPRV", {"TB_HVPRV", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_AIH_UL", {"TB_HAIH_UL", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_AIH_MSG", {"TB_HAIH_MSG", "select * from ", nullptr, nullptr, M::Strict, false}},
        {"TB_TETO", {"TB_TETO", "select * from ", "  Where te_cmpt_ini = ", " and te_cmpt_fim = ", M::Strict, false}},
        {"TB_CESAREA", {"TB_CESAREA", "select DISTINCT * from ", "  Where ce_cmpt_ini = ", " and ce_cmpt_fim = ", M::Tolerant, false}},
        {"TB_HA", {"TB_HA", "select distinct * from ", "  Where ha_cmpt_ini = ", " and ha_cmpt_fim = ", M::Strict, false}},
        {"TB_TC", {"TB_TC", "select distinct * from ", " Where tc_cmpt_ini = ", " and tc_cmpt_fim = ", M::Tolerant, false}},
        {"TB_PRESTADOR", {"TB_PRESTADOR", "select distinct * from ", " Where prest_cmpt_ini = ", " and prest_cmpt_fim = ", M::Tolerant, false}},
        {"TB_C_D", {"TB_C_D", "select * from ", " Where C_D_cmpt_ini = ", " and C_D_cmpt_fim = ", M::Tolerant, true}},
        {"TU_PROCEDIMENTO", {"TU_PROCEDIMENTO", "select * from ", " Where DT_INICIO_VIGENCIA = ", " and DT_FIM_VIGENCIA = ", M::Tolerant, true}},
        {"TU_PROCEDIMENTO_DETALHE", {"TU_PROCEDIMENTO_DETALHE", "select * from ", " Where TU_PROCDET_CMPT_INI = ", " and TU_PROCDET_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_REGISTRO", {"TU_PROCEDIMENTO_REGISTRO", "select * from ", " Where TU_PROCREG_CMPT_INI = ", " and TU_PROCREG_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_SERVICO", {"TU_PROCEDIMENTO_SERVICO", "select * from ", " Where TU_PROCSER_CMPT_INI = ", " and TU_PROCSER_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_MODALIDADE", {"TU_PROCEDIMENTO_MODALIDADE", "select * from ", " Where TU_PROCMOD_CMPT_INI = ", " and TU_PROCMOD_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_CID", {"TU_PROCEDIMENTO_CID", "select * from ", " Where TU_PROCCID_CMPT_INI = ", " and TU_PROCCID_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_OCUPACAO", {"TU_PROCEDIMENTO_OCUPACAO", "select * from ", " Where TU_PROCOCU_CMPT_INI = ", " and TU_PROCOCU_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_HABILITACAO", {"TU_PROCEDIMENTO_HABILITACAO", "select * from ", " Where TU_PROCHAB_CMPT_INI = ", " and TU_PROCHAB_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_INCREMENTO", {"TU_PROCEDIMENTO_INCREMENTO", "select * from ", " Where TU_PROCINC_CMPT_INI = ", " and TU_PROCINC_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_COMPATIVEL", {"TU_PROCEDIMENTO_COMPATIVEL", "select * from ", " Where TU_PROCCOMP_CMPT_INI = ", " and TU_PROCCOMP_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_CID", {"TU_CID", "select * from ", " Where TU_CID_CMPT_INI = ", " and TU_CID_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_PROCEDIMENTO_LEITO", {"TU_PROCEDIMENTO_LEITO", "select * from ", " Where TU_PROCLEI_CMPT_INI = ", " and TU_PROCLEI_CMPT_FIM = ", M::Tolerant, false}},
        {"TU_EXCECAO_COMPATIBILIDADE", {"TU_EXCECAO_COMPATIBILIDADE", "select * from ", " Where TU_EXCCOM_CMPT_INI = ", " and TU_EXCCOM_CMPT_FIM = ", M::Tolerant, false}},
        {"TB_GESTOR", {"TB_GESTOR", "select * from ", nullptr, nullptr, M::Tolerant, false}},
    };
    return map;
}

// Releases the client library's objects on every path out.
template <typename T>
struct Ref {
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

unsigned fieldBytes(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i) {
    const unsigned type = meta->getType(st, i) & ~1u;
    return meta->getLength(st, i) + (type == SQL_VARYING ? 2u : 0u);
}

std::vector<std::string> primaryKey(db::Transaction& tr, const std::string& table) {
    db::Statement st(tr, "select s.rdb$field_name from rdb$relation_constraints c "
                         "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                         "where c.rdb$relation_name = :pTABLE and c.rdb$constraint_type = 'PRIMARY KEY' "
                         "order by s.rdb$field_position");
    st.set("pTABLE", table);
    std::vector<std::string> cols;
    auto rs = st.open();
    while (rs.next()) {
        std::string c = rs.text(0);
        while (!c.empty() && c.back() == ' ') c.pop_back();
        cols.push_back(c);
    }
    return cols;
}

// A key column's value from a fetched message, as text with trailing blanks dropped (the
// engine's own comparison of CHAR and VARCHAR ignores them). Nothing for types not handled.
std::optional<std::string> keyText(const unsigned char* row, unsigned type, int scale, unsigned length,
                                   unsigned offset, unsigned nullOffset) {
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
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

} // namespace

std::optional<TransferRule> transferRule(const std::string& sourceTable, const std::string& month) {
    const auto it = transferMap().find(sourceTable);
    if (it == transferMap().end()) return std::nullopt;
    const MapEntry& e = it->second;
    if (e.gated && !(month >= "200903")) return std::nullopt;
    TransferRule r;
    r.source = sourceTable;
    r.target = e.target;
    r.mode = e.mode;
    r.query = std::string(e.select) + sourceTable;
    if (e.where) {
        r.targetWhere = std::string(e.where) + literal(month) + e.whereEnd + literal(month);
        r.query += r.targetWhere;
    }
    return r;
}

TableCounts transferTable(db::Transaction& source, db::Transaction& target, const TransferRule& rule,
                          Progress& progress) {
    TableCounts counts;
    counts.source = rule.source;
    counts.target = rule.target;
    const bool tolerant = rule.mode == TransferMode::Tolerant;
    const std::vector<std::string> key = tolerant ? primaryKey(target, rule.target) : std::vector<std::string>{};

    IAttachment* srcAtt = source.connection().handle();
    IAttachment* dstAtt = target.connection().handle();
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
    std::vector<unsigned char> row;

    try {
        const std::string query = db::utf8ToCp1252(rule.query);
        select.p = srcAtt->prepare(&status, source.handle(), 0, query.c_str(), db::detail::kDialect,
                                   IStatement::PREPARE_PREFETCH_METADATA);
        rowMeta.p = select->getOutputMetadata(&status);
        const unsigned n = rowMeta->getCount(&status);

        // The insert names the source's columns; its parameters take the source row as it was
        // fetched, so each value reaches the target in its own type without conversion here.
        std::string sql = "insert into " + rule.target + " (";
        std::string values;
        for (unsigned i = 0; i < n; ++i) {
            const unsigned type = rowMeta->getType(&status, i) & ~1u;
            const std::string name = db::cp1252ToUtf8(rowMeta->getAlias(&status, i));
            if (type == SQL_BLOB || type == SQL_ARRAY)
                throw zav::Error("A tabela " + rule.source + " do DTS tem a coluna " + name +
                                 " de um tipo que a importação não copia.");
            sql += (i ? "," : "") + name;
            values += i ? ",?" : "?";
            rowOffsets.push_back(rowMeta->getOffset(&status, i));
            rowNulls.push_back(rowMeta->getNullOffset(&status, i));
            rowSizes.push_back(fieldBytes(&status, rowMeta.p, i));
            for (std::size_t k = 0; k < key.size(); ++k)
                if (name == key[k]) {
                    if (keyColumns.size() < key.size()) keyColumns.resize(key.size(), -1);
                    keyColumns[k] = static_cast<int>(i);
                }
        }
        sql += ") values (" + values + ")";
        const std::string insertText = db::utf8ToCp1252(sql);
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
            db::Statement existing(target, "select " + cols + " from " + rule.target + rule.targetWhere,
                                   db::ParamStyle::None);
            auto rs = existing.open();
            while (rs.next()) {
                std::string composite;
                for (std::size_t k = 0; k < key.size(); ++k) {
                    std::string v = rs.isNull(static_cast<int>(k)) ? std::string("\x01NULL")
                                                                   : db::utf8ToCp1252(rs.text(static_cast<int>(k)));
                    while (!v.empty() && v.back() == ' ') v.pop_back();
                    composite += v;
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

        row.assign(rowMeta->getMessageLength(&status), 0);
        cursor.rs = select->openCursor(&status, source.handle(), nullptr, nullptr, rowMeta.p, 0);
        progress.start(rule.source + " → " + rule.target, 0);
        while (cursor.rs->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
            if (progress.cancelled()) throw Cancelled();
            ++counts.read;
            std::string thisKey;
            if (keyed) {
                thisKey = rowKey(row.data());
                if (present.count(thisKey)) {
                    ++counts.present;
                    progress.advance(1);
                    continue;
                }
            }
            if (tolerant) {
                // The engine undoes a refused statement by itself; the transaction goes on.
                try {
                    insert->execute(&status, target.handle(), rowMeta.p, row.data(), nullptr, nullptr);
                    ++counts.inserted;
                    if (keyed) present.insert(std::move(thisKey));
                } catch (const FbException&) {
                    ++counts.refused;
                }
            } else {
                insert->execute(&status, target.handle(), rowMeta.p, row.data(), nullptr, nullptr);
                ++counts.inserted;
            }
            progress.advance(1);
        }
        cursor.rs->close(&status);
        cursor.rs = nullptr;
        select->free(&status);
        select.p = nullptr;
        insert->free(&status);
        insert.p = nullptr;
        progress.finish();
    } catch (const FbException& e) {
        throw db::detail::toError(e.getStatus(), rule.source + " → " + rule.target);
    }
    return counts;
}

std::vector<TableCounts> transferArchive(db::Transaction& source, db::Transaction& target, const std::string& month,
                                         Progress& progress) {
    std::vector<TableCounts> all;
    for (const std::string& table : db::listUserTables(source)) {
        if (progress.cancelled()) throw Cancelled();
        const auto rule = transferRule(table, month);
        if (!rule) continue;
        all.push_back(transferTable(source, target, *rule, progress));
    }
    return all;
}

} // namespace zav::importdts
