#pragma once
// "Consulta Processamentos": the months recorded in TB_PR, newest first, read-only.
#include <QDialog>

class QTableWidget;

namespace zav::shell {
class TDMConfig;
}

namespace zav::app {

class TFoConsultaParam : public QDialog {
public:
    // Opens the TB_PR query of the configuration data module and shows its months.
    explicit TFoConsultaParam(shell::TDMConfig& config, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    QStringList competencias() const;

private:
    QTableWidget* grid_;
};

} // namespace zav::app
