#pragma once
// "Importar DTS": the user picks DTS archives and imports them one after the other into the
// consolidated database. The run goes on a worker thread with an attachment of its own; the
// memo gets the run's status lines, the progress bar follows the archives and the rows copied,
// and "Cancelar" stops the run after rolling back the archive in hand.
#include "db/connection.hpp"
#include "importdts/import_run.hpp"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QToolButton;

namespace zav::app {

class TFoImportaDTS : public QDialog {
public:
    struct Binding {
        // Where the worker attaches: the same database as the program's connection.
        db::ConnectParams params;
        // Archive password, DTS connection user, clock.
        importdts::ImportOptions options;
        // The access-control component's idle check off (CheckOnIdle := false).
        std::function<void()> desligaChecagemOcioso;
        // Logon with the restart flag: the user is logged off and asked for a new log-on.
        std::function<void()> novoLogon;
    };

    // How a run ended.
    enum class Fim { Nenhum, Sucesso, Falha, Erro, Cancelado };

    explicit TFoImportaDTS(Binding binding, QWidget* parent = nullptr);
    ~TFoImportaDTS() override;

    // The file dialog: answers the chosen paths, empty when the user cancels. A dialog (title
    // "Arquivo DTS", several existing *.DTS files, starting in the home folder) unless the
    // tests set another.
    std::function<QStringList()> escolheArquivos;

    // "...": clears the edit, asks for the archives and, when some were chosen, lists them in
    // the edit and enables "Executar".
    void selecionar();
    // "Executar": starts the run on the worker thread.
    void executar();
    // "Cancelar": asks the run to stop; the archive in hand is rolled back.
    void cancelar();

    bool executando() const { return worker_ != nullptr; }
    Fim fim() const { return fim_; }
    const QStringList& arquivos() const { return arquivos_; }
    // Rows copied so far in the archive in hand and in the whole run.
    qint64 linhasArquivo() const;
    qint64 linhasTotal() const;
    int arquivoAtual() const;

    QLineEdit* pathEdit() const { return path_; }
    QToolButton* botaoArquivos() const { return escolhe_; }
    QPlainTextEdit* memo() const { return memo_; }
    QProgressBar* progresso() const { return progresso_; }
    QLabel* linhas() const { return linhas_; }
    QPushButton* botaoExecutar() const { return executar_; }
    QPushButton* botaoSair() const { return sair_; }
    QPushButton* botaoCancelar() const { return cancelar_; }

    // "Sair" and Esc: refused while a run is going or after a failed one (the title-bar close
    // button still closes a window whose run failed).
    void reject() override;

    struct Shared;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void atualizaProgresso();
    void terminou();
    QString agora() const;

    Binding binding_;
    QStringList arquivos_;
    std::shared_ptr<Shared> shared_;
    QThread* worker_ = nullptr;
    QTimer relogio_;
    Fim fim_ = Fim::Nenhum;
    bool fechandoPeloTitulo_ = false;

    QLineEdit* path_;
    QToolButton* escolhe_;
    QPlainTextEdit* memo_;
    QProgressBar* progresso_;
    QLabel* linhas_;
    QPushButton* executar_;
    QPushButton* sair_;
    QPushButton* cancelar_;
};

} // namespace zav::app
