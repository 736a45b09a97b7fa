#pragma once
// A read-only table model over one list of the report filter: it shows the rows the list's
// filter lets through and is reset whenever the filter model changes.
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace zav::app {

class FilterListModel : public QAbstractTableModel {
public:
    // `count` gives the visible rows; `cell(rowNumber, column)` their texts (row numbers from 1).
    FilterListModel(QStringList headers, std::function<int()> count, std::function<QString(int, int)> cell,
                    QObject* parent = nullptr)
        : QAbstractTableModel(parent), headers_(std::move(headers)), count_(std::move(count)), cell_(std::move(cell)) {}

    void reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_(); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return cell_(index.row() + 1, index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= headers_.size()) return {};
        return headers_[section];
    }

private:
    QStringList headers_;
    std::function<int()> count_;
    std::function<QString(int, int)> cell_;
};

} // namespace zav::app
