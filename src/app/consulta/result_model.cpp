/*
 * Keeps a forward-only result and the rows read from it so far as text. setResult takes ownership
 * of a result set and either reads the first batch itself through fetchMore or installs one a
 * worker already read with leLote. After that the view pulls further batches through canFetchMore
 * and fetchMore while more_ stays true. A read failure stops fetching and is kept in error_ until
 * the next setResult.
 */
#include "consulta/result_model.hpp"

#include "consulta/consulta_bd.hpp"

#include <QBrush>
#include <QFont>

namespace zav::app {

// The reset makes attached views drop every row and header at once. The first batch is then loaded
// by fetchMore after the reset ends, so views receive it as an ordinary row insertion.
void ResultModel::setResult(db::ResultSet&& rs) {
    beginResetModel();
    error_.clear();
    rs_ = std::move(rs);
    rows_.clear();
    headers_.clear();
    for (int c = 0; c < rs_.columnCount(); ++c) headers_.push_back(rs_.column(c).name);
    // A result that is not open leaves the grid with headers only and nothing to fetch.
    more_ = rs_.isOpen();
    endResetModel();
    if (more_) fetchMore({});
}

// The worker's batch is installed inside the reset, so no insertion signal follows. more_ needs
// both the batch's flag and an open result: a 100-row batch with more false ends fetching.
void ResultModel::setResult(db::ResultSet&& rs, Lote primeiro) {
    beginResetModel();
    error_ = std::move(primeiro.error);
    rs_ = std::move(rs);
    rows_ = std::move(primeiro.rows);
    headers_.clear();
    for (int c = 0; c < rs_.columnCount(); ++c) headers_.push_back(rs_.column(c).name);
    more_ = primeiro.more && rs_.isOpen();
    endResetModel();
}

// Static, and it touches only the result passed in. It reads until kBatch rows or the end of the
// result, so 600 rows come back as 256, 256 and 88, the last batch with more false.
ResultModel::Lote ResultModel::leLote(db::ResultSet& rs) {
    Lote lote;
    lote.more = rs.isOpen();
    try {
        while (lote.more && lote.rows.size() < static_cast<std::size_t>(kBatch)) {
            if (!rs.next()) {
                lote.more = false;
                break;
            }
            std::vector<std::string> row;
            // Cells become text as they are read, so data() never goes back to the result.
            for (int c = 0; c < rs.columnCount(); ++c) row.push_back(consulta::textoColuna(rs, c));
            lote.rows.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        // A failure while reading ends the result where it is; the window shows the text.
        lote.more = false;
        lote.error = e.what();
    }
    return lote;
}

// error_ is left as it is; only a later setResult replaces it.
void ResultModel::clear() {
    beginResetModel();
    rs_ = db::ResultSet();
    rows_.clear();
    headers_.clear();
    more_ = false;
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent index has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // The index must lie inside rowCount and columnCount; the vector lookups rely on it.
    return QString::fromStdString(rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]);
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers count from 1, so section 0 shows 1.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= static_cast<int>(headers_.size())) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(headers_[static_cast<std::size_t>(section)]);
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::ForegroundRole) return QBrush(Qt::blue);
    return {};
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void ResultModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !more_) return;
    Lote lote = leLote(rs_);
    more_ = lote.more;
    if (!lote.error.empty()) error_ = std::move(lote.error);
    // An empty batch changes only more_ and error_, and no insertion is announced.
    if (lote.rows.empty()) return;
    const int first = static_cast<int>(rows_.size());
    // With 256 rows held and a batch of 88, rows 256 to 343 are announced.
    beginInsertRows({}, first, first + static_cast<int>(lote.rows.size()) - 1);
    for (auto& r : lote.rows) rows_.push_back(std::move(r));
    endInsertRows();
}

// This ends because leLote sets more to false at the end of the result or on a failure.
void ResultModel::fetchAll() {
    while (more_) fetchMore({});
}

} // namespace zav::app
