#pragma once
// The selection window of a report, one class for every report of the catalogue: the
// competência box and the manager, municipality and hospital grids bound to the shared filter
// model, the grouping buttons of the totals reports, the AIH mirror's number box, AIH grid and
// options, "Filtrar", "Imprimir" and "Sair". "Imprimir" prepares the report on a worker thread,
// on an attachment of its own, while the window shows the wait panel with the lines done and
// "Cancelar"; the pages then open in the preview.
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/prepared_report.hpp"
#include "reports/framework/report_definition.hpp"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QThread;
class QVBoxLayout;

namespace zav::db {
class Session;
}
namespace zav::reports {
class TDMFiltroAv;
struct AdvancedFilter;
} // namespace zav::reports

namespace zav::app {

class FilterListModel;
class TAguardar;
class WorkerFeed;

// What the report windows take from the main window: its connection, the filter model and the
// advanced filter shared by every report window, the type-ahead buffer, and the state printed
// in the page headers.
struct AmbienteRelatorios {
    db::Session* session = nullptr;
    reports::TDMFiltroRelatorio* filtro = nullptr;
    reports::TDMFiltroAv* filtroAv = nullptr;
    reports::AdvancedFilter* filtroAtivo = nullptr;
    reports::TypeAheadSearch* busca = nullptr;
    std::string cmptAberta;
    std::string versao;     // the main window's first status panel
    std::string codGestor;  // printed at the left of the header's third line
    reports::FilterDefaults defaults;
};

class TFoRelatorio : public QDialog {
public:
    TFoRelatorio(const reports::CatalogueEntry& entry, AmbienteRelatorios ambiente, QWidget* parent = nullptr);
    // The window of a definition of the entry's report other than the registered one.
    TFoRelatorio(const reports::CatalogueEntry& entry, std::shared_ptr<const reports::ReportDefinition> definition,
                 AmbienteRelatorios ambiente, QWidget* parent = nullptr);
    ~TFoRelatorio() override;

    const reports::CatalogueEntry& entry() const { return entry_; }
    // The report's definition; null for a report not built yet.
    const reports::ReportDefinition* definition() const { return def_.get(); }

    // "Imprimir": starts the run and returns; the run ends with the preview closed, the
    // result's message shown, or "Cancelar".
    void imprimir();
    // "Cancelar" of the wait panel: the run stops at its next line, without a preview.
    void cancelar();
    // Whether a run is under way, from "Imprimir" to the closed preview (the window's controls
    // are disabled meanwhile, the wait panel is not).
    bool executando() const { return executando_; }

    // Shows a prepared report and returns when it is closed; the preview window by default.
    std::function<void(const reports::PreparedReport&)> mostraPreview;
    // "Filtrar": the advanced filter window by default.
    std::function<void()> abreFiltro;

    QComboBox* competencias() const { return cmpt_; }
    QTableView* gradeGestor() const { return gradeGestor_; }
    QTableView* gradeMunicipio() const { return gradeMun_; }
    QTableView* gradeHospital() const { return gradeHa_; }
    QTableView* gradeAih() const { return gradeAih_; }
    QRadioButton* rdbtPorEstado() const { return rdGestor_; }
    QRadioButton* rdbtPorMunicipio() const { return rdMun_; }
    QRadioButton* rdbtPorEstabelecimento() const { return rdHa_; }
    // The control of one of the report's own options (by its key), null when it has none.
    QWidget* opcao(const std::string& key) const;
    QPushButton* botaoFiltrar() const { return filtrar_; }
    // Under the buttons of the reports that take the advanced filter: the filter in force.
    QLabel* filtroEmVigor() const { return filtroEmVigor_; }
    QPushButton* botaoImprimir() const { return imprimir_; }
    QPushButton* botaoSair() const { return sair_; }
    TAguardar& aguardar() const { return *aguardar_; }
    // The shared filter model this window is bound to.
    reports::TDMFiltroRelatorio& filtro() const { return *amb_.filtro; }

protected:
    // The column at the right of the grids (competência, levels, the report's options): windows
    // built on this one add their own controls to it.
    QVBoxLayout* ladoDireito() const { return side_; }
    // The main window's connection.
    db::Session* session() const { return amb_.session; }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int result) override;

private:
    QTableView* novaGrade(const char* name, FilterListModel* model, bool multi);
    void atualiza();               // views from the filter model
    void escolheLinha(reports::FilterList list, int row);
    void atualizaFiltrar();
    void atualizaFiltroEmVigor();
    void mostraVazio(const std::string& message, bool box);
    reports::FilterWindow tipoJanela() const;
    reports::OptionValues valoresDasOpcoes() const;
    void limpaTextos();
    void bloqueia(bool on);
    void terminou();

    struct Saida;

    reports::CatalogueEntry entry_;
    std::shared_ptr<const reports::ReportDefinition> def_;
    std::map<std::string, QWidget*> opcoes_;  // the controls of the report's options, by key
    AmbienteRelatorios amb_;
    std::unique_ptr<TAguardar> aguardar_;
    std::map<const FilterListModel*, std::string> assinaturas_;  // rows each grid shows
    bool sincronizando_ = false;
    bool executando_ = false;
    QThread* worker_ = nullptr;
    std::shared_ptr<WorkerFeed> feed_;
    std::shared_ptr<Saida> saida_;
    std::vector<QWidget*> bloqueados_;  // the controls disabled for the run

    QComboBox* cmpt_ = nullptr;
    FilterListModel* modeloGestor_ = nullptr;
    FilterListModel* modeloMun_ = nullptr;
    FilterListModel* modeloHa_ = nullptr;
    FilterListModel* modeloAih_ = nullptr;
    QTableView* gradeGestor_ = nullptr;
    QTableView* gradeMun_ = nullptr;
    QTableView* gradeHa_ = nullptr;
    QTableView* gradeAih_ = nullptr;
    QRadioButton* rdGestor_ = nullptr;
    QRadioButton* rdMun_ = nullptr;
    QRadioButton* rdHa_ = nullptr;
    QPushButton* filtrar_ = nullptr;
    QLabel* filtroEmVigor_ = nullptr;
    QPushButton* imprimir_ = nullptr;
    QPushButton* sair_ = nullptr;
    QVBoxLayout* side_ = nullptr;
};

} // namespace zav::app
