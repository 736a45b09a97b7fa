#pragma once
// The desktop program's first run: shown instead of a connection error when no database is
// configured yet, or when the configured one is not there. Three ways on: create a new
// consolidated database (the checks of init-db), open an existing one (the location dialog),
// or restore a backup (.fbk, as the command line's restore). A database made or restored here
// is written to zavdts.ibb and the program connects to it; the log-on follows as usual.
// "Sair" (and Esc, and the title bar's button) ends the program.
#include "shell/settings.hpp"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zav::app {

class TAguardar;

class TFoPrimeiraExecucao : public QDialog {
public:
    struct Binding {
        std::filesystem::path settingsFolder;   // zavdts.ibb and zavdts.conf
        shell::DeploymentSettings deployment;
        // The configured database that is not there; empty when none is configured.
        std::string faltando;
        // Shows the location dialog; answers whether the program is connected afterwards.
        std::function<bool()> abrirExistente;
        // Connects to the database zavdts.ibb names now; answers success.
        std::function<bool()> conectar;
        // Choosers, by default Qt's dialogs; they answer the choice or an empty text.
        std::function<QString(const QString& start)> escolhePasta;
        std::function<QString(const QString& start)> escolheBackup;
    };
    explicit TFoPrimeiraExecucao(Binding binding, QWidget* parent = nullptr);
    ~TFoPrimeiraExecucao() override;

    // Controls, for the tests and the screenshots.
    QLabel* aviso() const { return aviso_; }
    QLineEdit* pasta() const { return pasta_; }
    QLineEdit* nome() const { return nome_; }
    QLineEdit* administrador() const { return admin_; }
    QLineEdit* senha() const { return senha_; }
    QLineEdit* repeticao() const { return repeticao_; }
    QLineEdit* backup() const { return backup_; }
    QLineEdit* pastaRestauracao() const { return pastaRestauracao_; }
    QLineEdit* nomeRestauracao() const { return nomeRestauracao_; }
    QPushButton* botaoCriar() const { return criar_; }
    QPushButton* botaoAbrir() const { return abrir_; }
    QPushButton* botaoRestaurar() const { return restaurar_; }
    QPushButton* botaoSair() const { return sair_; }
    QToolButton* botaoPasta() const { return escolhePasta_; }
    QToolButton* botaoBackup() const { return escolheBackup_; }

    void reject() override;  // "Sair", Esc and the title bar's button end the program

private:
    void criarBanco();
    void abrirBanco();
    void restaurarBanco();
    // Runs `work` on a worker thread behind the wait panel, the window's loop going on;
    // answers the failure's text, empty on success.
    std::string emSegundoPlano(const QString& texto, const std::function<void()>& work);
    // Writes zavdts.ibb for a database on this computer and connects to it.
    void usaBanco(const std::string& path);
    void criaPastaPropria();
    QString escolhe(const std::function<QString(const QString&)>& chooser, QLineEdit* edit, bool pasta);

    Binding b_;
    QLabel* aviso_;
    QLineEdit* pasta_;
    QLineEdit* nome_;
    QLineEdit* admin_;
    QLineEdit* senha_;
    QLineEdit* repeticao_;
    QLineEdit* backup_;
    QLineEdit* pastaRestauracao_;
    QLineEdit* nomeRestauracao_;
    QToolButton* escolhePasta_;
    QToolButton* escolheBackup_;
    QToolButton* escolhePastaRestauracao_;
    QPushButton* criar_;
    QPushButton* abrir_;
    QPushButton* restaurar_;
    QPushButton* sair_;
    std::unique_ptr<TAguardar> aguardar_;
    bool trabalhando_ = false;
    bool concluido_ = false;
};

} // namespace zav::app
