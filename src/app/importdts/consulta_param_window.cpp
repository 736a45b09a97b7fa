/*
 * Fills a one-column, read-only grid with the PR_CMPT values of the configuration module's TB_PR
 * query. There is one row per record, in the order the query returns them, and the first row is
 * made current. competencias reads the texts back out of the grid.
 */
#include "importdts/consulta_param_window.hpp"

#include "shell/config_module.hpp"
#include "util/text.hpp"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zav::app {

TFoConsultaParam::TFoConsultaParam(shell::TDMConfig& config, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFoConsultaParam"));
    setWindowTitle(QStringLiteral("Consulta Processamentos"));
    resize(240, 460);  // narrow and tall

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setColumnCount(1);
    // The column header gets a bold 14-point font, centred; the cells use the same face without
    // bold.
    auto* title = new QTableWidgetItem(QString::fromUtf8("Competências"));
    QFont tf(QStringLiteral("Arial"), 14);
    tf.setBold(true);
    title->setFont(tf);
    title->setTextAlignment(Qt::AlignCenter);
    grid_->setHorizontalHeaderItem(0, title);
    grid_->setFont(QFont(QStringLiteral("Arial"), 14));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid_);

    // "Select * from tb_pr order by PR_CMPT desc", one row per TB_PR row, as stored.
    QStringList months;
    {
        // The result set's scope ends at the closing brace, before the grid is touched. rtrim
        // drops the trailing spaces of each stored value.
        auto rs = config.qry_TB_PR();
        while (rs.next()) months.append(QString::fromStdString(util::rtrim(rs.text("PR_CMPT"))));
    }
    grid_->setRowCount(static_cast<int>(months.size()));
    for (int r = 0; r < months.size(); ++r) {
        auto* item = new QTableWidgetItem(months[r]);
        item->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(r, 0, item);
    }
    // With no records the grid is left with no current cell.
    if (!months.isEmpty()) grid_->setCurrentCell(0, 0);
}

QStringList TFoConsultaParam::competencias() const {
    QStringList out;
    // Every row must hold an item in column 0, as the constructor gives each one.
    for (int r = 0; r < grid_->rowCount(); ++r) out.append(grid_->item(r, 0)->text());
    return out;
}

} // namespace zav::app
