#include "reports/framework/data_table.hpp"

#include "error.hpp"

namespace zav::reports {

struct DataTable::Store {
    std::vector<std::vector<db::Value>> rows;
};

DataTable::DataTable() : store_(new Store) {}
DataTable::~DataTable() { delete store_; }

void DataTable::setColumns(std::vector<DataColumn> columns) { columns_ = std::move(columns); }

void DataTable::append(std::vector<db::Value> row) {
    if (row.size() != columns_.size())
        throw zav::Error("Linha da planilha com " + std::to_string(row.size()) + " valores para " +
                         std::to_string(columns_.size()) + " colunas.");
    store_->rows.push_back(std::move(row));
    ++count_;
}

void DataTable::forEach(const std::function<void(const std::vector<db::Value>&)>& visit) const {
    for (const auto& r : store_->rows) visit(r);
}

} // namespace zav::reports
