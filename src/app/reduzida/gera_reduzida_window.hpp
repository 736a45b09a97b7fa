#pragma once
// "Gerar Reduzida": the REDUZIDA (and SP) files of a manager and month, written on a worker
// thread while the log and a progress bar follow it.
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QThread;

namespace zav::db {
class Session;
}
namespace zav::reports {
class TDMFiltroRelatorio;
}

namespace zav::app {

class TFoGeraReduzida : public QDialog {
public:
    TFoGeraReduzida(db::Session& session, QWidget* parent = nullptr);
    ~TFoGeraReduzida() override;

    // "Gerar": asks before replacing the file of the edit, then generates on a worker thread.
    void gerar();
    bool gerando() const { return worker_ != nullptr; }
    // Blocks until a running generation's thread ends.
    void aguardar();

    // The question asked before replacing a file; a dialog unless the tests set another.
    std::function<bool(const QString& text)> pergunta;

    QLineEdit* arquivo() const { return arquivo_; }
    QCheckBox* gerarSP() const { return sp_; }
    QTableWidget* gestores() const { return gestores_; }
    QComboBox* competencias() const { return cmpt_; }
    QTextEdit* historico() const { return historico_; }
    QPushButton* botaoGerar() const { return gerar_; }
    QPushButton* botaoSair() const { return sair_; }

    // "Sair" and Esc; refused while a generation runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void logLine(const QString& line);
    void terminou(const QString& failure);

    db::Session& session_;
    std::unique_ptr<reports::TDMFiltroRelatorio> filtro_;
    QLineEdit* arquivo_;
    QCheckBox* sp_;
    QTextEdit* historico_;
    QTableWidget* gestores_;
    QComboBox* cmpt_;
    QProgressBar* progresso_;
    QPushButton* gerar_;
    QPushButton* sair_;
    QThread* worker_ = nullptr;
};

} // namespace zav::app
