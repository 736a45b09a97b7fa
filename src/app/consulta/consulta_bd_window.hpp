#pragma once
// "Consultar Banco de Dados": read-only statements typed by the user, their result in a grid
// fed in batches, the table list, predefined and saved statements, export to a text file.
#include "consulta/consulta_bd.hpp"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace zav::app {

class ResultModel;

class TFoConsultaBD : public QDialog {
public:
    // `params`: the tool's own attachment, as the query user (consulta::conexaoConsulta).
    TFoConsultaBD(db::ConnectParams params, QWidget* parent = nullptr);
    ~TFoConsultaBD() override;

    // The actions of the buttons, also called by the tests.
    void executar();
    void listaTabelas();
    void copiaCelula(const QModelIndex& index);
    // Writes the statement's rows to the file (the button asks for the file first). Runs on a
    // worker thread behind a progress dialog; false when there was nothing to export.
    bool exportarPara(const QString& file);
    void salvarPara(const QString& file);
    void carregarDe(const QString& file);

    QPlainTextEdit* editor() const { return memo_; }
    QTableView* grid() const { return grid_; }
    ResultModel* model() const { return model_; }
    QLineEdit* separador() const { return separador_; }
    QSpinBox* limite() const { return limite_; }
    QPushButton* botaoExportar() const { return exportar_; }

private:
    // Empties the grid and shows why the statement was refused.
    void recusa(const char* message = consulta::kVerifique);
    void atualizaBotoes();

    db::ConnectParams params_;
    consulta::ConsultaBD tool_;
    QPlainTextEdit* memo_;
    QTableView* grid_;
    ResultModel* model_;
    QLineEdit* separador_;
    QSpinBox* limite_;
    QPushButton* executar_;
    QPushButton* tabelas_;
    QPushButton* exportar_;
    std::string ultimoComando_;
    bool ultimoFoiLista_ = false;
};

// "Seleção de Consultas Pre-definidas": OK hands back the chosen statement.
class TFoConsultaBD_ConsPre : public QDialog {
public:
    explicit TFoConsultaBD_ConsPre(QWidget* parent = nullptr);
    std::string comandoEscolhido() const;

private:
    std::vector<QRadioButton*> items_;
};

} // namespace zav::app
