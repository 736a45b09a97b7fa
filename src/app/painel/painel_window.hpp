#pragma once
// "Painel": the monthly panel's four charts for the manager, municipality and hospital chosen in
// the report windows' lists (all managers when none is chosen), over every month loaded, on its
// first page. Hovering a bar shows its figure; each chart is saved as PNG, the whole panel as
// PDF. The next pages hold the indicators of the same selection (indicadores_page.hpp) and the
// audit alerts of a month (alertas_page.hpp).
#include "painel/indicadores_page.hpp"
#include "painel/painel.hpp"
#include "render/painel_charts.hpp"

#include <QDialog>

#include <functional>
#include <vector>

class QChartView;
class QLabel;
class QPushButton;
class QTabWidget;

namespace zav::db {
class Session;
}

namespace zav::app {

class AlertasPage;

class TFoPainel : public QDialog {
public:
    TFoPainel(db::Session& session, const reports::Selection& selecao, QWidget* parent = nullptr);

    const painel::Painel& figuras() const { return painel_; }
    QChartView* grafico(render::Grafico g) const;
    QPushButton* botaoPng(render::Grafico g) const;
    QPushButton* botaoPdf() const { return pdf_; }
    QLabel* titulo() const { return titulo_; }
    QTabWidget* abas() const { return abas_; }
    AlertasPage* alertas() const { return alertas_; }
    IndicadoresPage* indicadores() const { return indicadores_; }
    // The figure shown by the last hover ("02/2012 - Aprovadas: 5"), empty before any.
    const QString& dica() const { return dica_; }

    void salvarPng(render::Grafico g);
    void salvarPdf();

    // File names (empty: cancelled); dialogs unless the tests set others.
    std::function<QString(const QString& suggested)> nomeParaPng;
    std::function<QString(const QString& suggested)> nomeParaPdf;

private:
    void mostraDica(render::Grafico g, int serie, int indice, bool sobre);

    painel::Painel painel_;
    QLabel* titulo_ = nullptr;
    std::vector<QChartView*> views_;
    std::vector<QPushButton*> png_;
    QPushButton* pdf_ = nullptr;
    QTabWidget* abas_ = nullptr;
    AlertasPage* alertas_ = nullptr;
    IndicadoresPage* indicadores_ = nullptr;
    QString dica_;
};

} // namespace zav::app
