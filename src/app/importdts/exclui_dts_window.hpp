#pragma once
// "Excluir DTS": the loaded DTS archives in a multi-select grid with their count; the selected
// ones are deleted from the consolidated database (history rows, per-remessa reference rows,
// and last their load record) on a worker thread while the wait panel names the archive in
// hand.
#include "importdts/removal.hpp"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QThread;

namespace zav::db {
class Session;
class Transaction;
}

namespace zav::app {

class TAguardar;
class WorkerFeed;

class TFoExcluiDTS : public QDialog {
public:
    explicit TFoExcluiDTS(db::Session& session, QWidget* parent = nullptr);
    ~TFoExcluiDTS() override;

    // The input box of "Localiza Remessa" (title, prompt): the text typed, empty when the user
    // cancels. A dialog unless the tests set another.
    std::function<QString(const QString& title, const QString& prompt)> pedeTexto;

    // Count label and list, from the database.
    void carregaLista();
    // "Localiza Remessa": moves the current row to the first archive whose name begins with
    // the typed text (upper-cased); the selection is left as it is.
    void localiza();
    // "Apaga DTS Selecionados": asks, naming each selected archive with its admissions and
    // rows, and deletes them when the user confirms; returns with the removal under way.
    void apaga();
    // Whether a removal is under way (until the list shows what is left).
    bool apagando() const { return apagando_; }

    // Selects the rows of the named archives (for the tests).
    void seleciona(const std::vector<std::string>& remessas);

    const std::vector<importdts::LoadedRemessa>& lista() const { return lista_; }
    QTableWidget* grid() const { return grid_; }
    QLabel* totRemessas() const { return total_; }
    QPushButton* botaoLocaliza() const { return localiza_; }
    QPushButton* botaoApaga() const { return apaga_; }
    QPushButton* botaoSair() const { return sair_; }
    TAguardar& aguardar() { return *aguardar_; }
    // What the wait panel showed during the last removal, in order.
    const QStringList& avisos() const { return avisos_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void terminou(const std::string& falha);

    db::Session& session_;
    std::unique_ptr<db::Transaction> listaTr_;  // the list's own read-committed transaction
    std::vector<importdts::LoadedRemessa> lista_;
    std::unique_ptr<TAguardar> aguardar_;
    QStringList avisos_;
    bool apagando_ = false;
    QThread* worker_ = nullptr;
    std::unique_ptr<WorkerFeed> feed_;
    bool fechandoPeloTitulo_ = false;

    QTableWidget* grid_;
    QLabel* total_;
    QPushButton* localiza_;
    QPushButton* apaga_;
    QPushButton* sair_;
};

} // namespace zav::app
