#pragma once
// "Alertas", a page of the panel window: the audit alerts of a month for the panel's manager,
// municipality and hospital, above the admissions of the alert chosen; "Espelho da AIH" (or Enter,
// or a double click on an admission) prints the AIH mirror of the chosen admission. The alerts are
// worked out on a thread of their own, with an attachment of its own, when the page is first
// shown and on "Atualizar"; the result saves as PDF or spreadsheet.
#include "alertas/alertas.hpp"
#include "db/connection.hpp"
#include "reports/framework/prepared_report.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QThread;

namespace zav::db {
class Session;
}

namespace zav::app {

class AlertasPage : public QWidget {
public:
    AlertasPage(db::Session& session, const reports::Selection& selecao, QWidget* parent = nullptr);
    ~AlertasPage() override;

    // Works the alerts of the month and K chosen out again (nothing while a run is under way).
    void atualiza();
    bool calculando() const { return worker_ != nullptr; }
    const std::optional<alertas::Resultado>& resultado() const { return resultado_; }

    // The mirror of the admission chosen in the lower table (nothing when none is).
    void abreEspelho();

    QComboBox* competencia() const { return cmpt_; }
    QDoubleSpinBox* k() const { return k_; }
    QTableWidget* tabelaAlertas() const { return alertas_; }
    QTableWidget* tabelaInternacoes() const { return internacoes_; }
    QPushButton* botaoEspelho() const { return espelho_; }
    QLabel* situacao() const { return situacao_; }

    // Places the tests replace: the preview of the mirror and the file names (empty: cancelled).
    std::function<void(const reports::PreparedReport&)> mostraPreview;
    std::function<QString(const QString& suggested)> nomeParaPdf;
    std::function<QString(const QString& suggested)> nomeParaPlanilha;

    void salvarPdf();
    void salvarPlanilha();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void mostraAlertas();
    void mostraInternacoes();
    void terminou();
    const alertas::Internacao* internacaoEscolhida() const;

    db::Session& session_;
    db::ConnectParams params_;
    reports::Selection selecao_;
    QComboBox* cmpt_ = nullptr;
    QDoubleSpinBox* k_ = nullptr;
    QPushButton* atualizar_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QPushButton* planilha_ = nullptr;
    QPushButton* espelho_ = nullptr;
    QLabel* situacao_ = nullptr;
    QTableWidget* alertas_ = nullptr;
    QTableWidget* internacoes_ = nullptr;
    QThread* worker_ = nullptr;
    struct Saida;
    std::shared_ptr<Saida> saida_;
    std::optional<alertas::Resultado> resultado_;
    bool mostrada_ = false;
};

} // namespace zav::app
