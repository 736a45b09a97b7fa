#pragma once
// The selection window of the configurable reports (procedure lists, AIH fields, CID lists): the
// report window's selection (competência, manager, municipality, hospital, "Filtrar" where the
// report takes the advanced filter) with the family's stored definitions in a grid headed by the
// synthetic row "* NOVO RELATÓRIO * ". "Selecionar" opens the family's design window on that row
// and runs the stored definition otherwise; the grid's menu deletes a user's definition.
#include "reports/janela_desenho.hpp"
#include "reports/relatorio_window.hpp"

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QStandardItemModel;

namespace zav::app {

class TFoDefinicoes : public TFoRelatorio {
public:
    TFoDefinicoes(const reports::CatalogueEntry& entry, AmbienteRelatorios ambiente, QWidget* parent = nullptr);

    reports::definicoes::Familia familia() const { return familia_; }

    // "Selecionar".
    void selecionar();
    // "Excluir Relatório" on the grid's current row.
    void excluirDefinicao();
    // Reads the family's definitions again; the cursor on row 1.
    void atualizaDefinicoes();

    QTableView* gradeDefinicoes() const { return grade_; }
    QPushButton* botaoSelecionar() const { return botaoImprimir(); }
    QMenu* menuDefinicoes() const { return menu_; }
    // The title on each row of the grid, the synthetic row first.
    std::vector<std::string> titulos() const;

    // Opens the family's design window and returns the title it stored (empty: nothing stored).
    // The real window by default; tests replace it.
    std::function<std::string(const ContextoDesenho&)> abreDesenho;

protected:
    void showEvent(QShowEvent* e) override;

private:
    reports::definicoes::Familia familia_;
    std::vector<reports::definicoes::Definicao> definicoes_;  // the grid's rows after the first
    QStandardItemModel* modelo_ = nullptr;
    QTableView* grade_ = nullptr;
    QMenu* menu_ = nullptr;
};

// The window a report's menu entry opens: this one for the reports run from a stored definition,
// the report window for the others.
std::unique_ptr<TFoRelatorio> criaJanelaRelatorio(const reports::CatalogueEntry& entry, AmbienteRelatorios ambiente,
                                                  QWidget* parent);

} // namespace zav::app
