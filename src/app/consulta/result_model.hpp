#pragma once
// A read-only table model over a forward-only result: rows are fetched in batches as the view
// asks for them, so the first rows of a large result show at once and nothing is read before
// it is needed.
#include "db/statement.hpp"

#include <QAbstractTableModel>

#include <memory>
#include <string>
#include <vector>

namespace zav::app {

class ResultModel : public QAbstractTableModel {
public:
    explicit ResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Takes a freshly opened result; the previous one is dropped.
    void setResult(db::ResultSet&& rs);
    // A batch of rows read from a result: what a worker thread reads before the window shows it
    // (reading touches no model state, so it may run on any thread).
    struct Lote {
        std::vector<std::vector<std::string>> rows;
        bool more = false;
        std::string error;
    };
    static Lote leLote(db::ResultSet& rs);
    // The result with its first batch already read (leLote on a worker).
    void setResult(db::ResultSet&& rs, Lote primeiro);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads every remaining row (the navigator's "last").
    void fetchAll();
    // The failure that ended reading, if any (cleared by the next result).
    const std::string& error() const { return error_; }

    static constexpr int kBatch = 256;

private:
    db::ResultSet rs_;
    std::vector<std::string> headers_;
    std::vector<std::vector<std::string>> rows_;
    bool more_ = false;
    std::string error_;
};

} // namespace zav::app
