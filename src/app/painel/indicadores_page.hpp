#pragma once
// The panel window's "Indicadores" page: for every unit of the selection (manager, its
// municipalities and hospitals, the municipalities of residence) and every indicator, the last
// month's figure beside the median of the months before, the band, the manager's figure and the
// mark, with a small line of the months loaded. The band's width and the minimum of admissions
// are set on the page (the marks follow at once, without reading the database again); the rows
// can be narrowed to the marked ones; the whole table saves as spreadsheet or PDF.
#include "indicadores/indicadores.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace zav::db {
class Session;
}

namespace zav::app {

class IndicadoresPage : public QWidget {
public:
    IndicadoresPage(db::Session& session, const reports::Selection& selecao, QWidget* parent = nullptr);

    // Reads the figures the first time (the page is shown, or a test asks); later calls keep them.
    void carrega();
    bool carregado() const { return ind_.has_value(); }
    const indicadores::Indicadores& figuras() const { return *ind_; }

    QTableView* tabela() const { return tabela_; }
    QStandardItemModel* modelo() const { return modelo_; }
    QDoubleSpinBox* desvios() const { return desvios_; }
    QSpinBox* minimo() const { return minimo_; }
    QCheckBox* soMarcadas() const { return soMarcadas_; }
    QLabel* resumo() const { return resumo_; }

    void salvarPlanilha();
    void salvarPdf();

    // File names (empty: cancelled); dialogs unless the tests set others.
    std::function<QString(const QString& suggested)> nomeParaPlanilha;
    std::function<QString(const QString& suggested)> nomeParaPdf;

    // Columns of the table.
    enum Coluna { Nivel, Unidade, Indicador, Competencia, Valor, Casos, Mediana, Faixa, Gestor, Marca, Tendencia, Colunas };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void preenche();
    void mudouRegra();

    db::Session& session_;
    reports::Selection selecao_;
    std::optional<indicadores::Indicadores> ind_;
    QLabel* resumo_ = nullptr;
    QDoubleSpinBox* desvios_ = nullptr;
    QSpinBox* minimo_ = nullptr;
    QCheckBox* soMarcadas_ = nullptr;
    QStandardItemModel* modelo_ = nullptr;
    QTableView* tabela_ = nullptr;
    QPushButton* planilha_ = nullptr;
    QPushButton* pdf_ = nullptr;
};

} // namespace zav::app
