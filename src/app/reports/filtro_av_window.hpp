#pragma once
// "Filtro Avançado": the window over the advanced filter. It shows the entries the filter
// logic keeps between openings, hands them back on "OK" and shows the messages of a refused
// entry; validation, predicate and description are the filter logic's own.
#include <QDialog>

#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zav::reports {
class TDMFiltroAv;
class TDMFiltroRelatorio;
} // namespace zav::reports

namespace zav::app {

class TFoFiltroAv : public QDialog {
public:
    // `filtro` is the program's filter logic, whose state every later report run reads;
    // `listas` is the report filter model of the asking window: its chosen competência and
    // the FAEC, complexity, financing and nationality lists. `relatorioOrigem` names the
    // asking report ("laih14" for the AIH mirror, which also gets the "Outros" group);
    // `cmptAberta` is the open competência of the main window. Opening the window empties the
    // filter in force and loads the reason lists of the chosen competência.
    TFoFiltroAv(reports::TDMFiltroAv& filtro, const reports::TDMFiltroRelatorio& listas,
                const std::string& relatorioOrigem, const std::string& cmptAberta, QWidget* parent = nullptr);
    ~TFoFiltroAv() override;

    // "OK": the entries into the filter logic, then its validation; refused entries keep the
    // window open with the messages in the label, accepted ones close it.
    void ok();
    // "Limpar": the filter and the entries back to nothing.
    void limpar();

    QLabel* mensagem() const { return lblMensagem_; }
    QGroupBox* grupoOutros() const { return gbOutros_; }
    QPushButton* botaoOK() const { return btnOK_; }
    QPushButton* botaoSair() const { return btnSair_; }
    QPushButton* botaoLimpar() const { return btnLimpar_; }
    // Controls by object name, for the tests.
    QComboBox* combo(const char* objectName) const;
    QLineEdit* edit(const char* objectName) const;

private:
    void buildWindow();
    // The entries of the filter logic into the controls and back.
    void mostra();
    void recolhe();

    reports::TDMFiltroAv& filtro_;
    const reports::TDMFiltroRelatorio& listas_;
    std::string cmptAberta_;

    QGroupBox* gbOutros_ = nullptr;
    QLabel* lblMensagem_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnSair_ = nullptr;
    QPushButton* btnLimpar_ = nullptr;
};

} // namespace zav::app
