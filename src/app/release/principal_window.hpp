#pragma once
// The main window of the release program: connects to the database of zavdts.ibb, logs the
// user on, shows the installed version and, on "Instalar", runs the release ladder on a worker
// thread with its lines appearing in the memo as they come.
#include "access/access_control.hpp"
#include "shell/controle.hpp"
#include "shell/settings.hpp"
#include "shell/sobre_window.hpp"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QToolButton;

namespace zav::db {
class Session;
}

namespace zav::app {
class AccessControlUi;
class TFoConfiguracao;
class TFoSobre;
}

namespace zav::app::rel {

class TFoPrincipal : public QWidget {
public:
    struct Options {
        std::filesystem::path settingsFolder;  // default settingsFolder()
        access::LogonPrompt* prompt = nullptr;
    };
    explicit TFoPrincipal(Options options, QWidget* parent = nullptr);
    ~TFoPrincipal() override;

    bool conectar();
    void mostraConfiguracao();
    // "Instalar"/"Sair".
    void instalar();
    bool instalando() const { return worker_ != nullptr; }

    QPlainTextEdit* memo() const { return mensagem_; }
    QPushButton* btnInstalar() const { return btnInstalar_; }
    QToolButton* btnVersao() const { return btnVersao_; }
    shell::TControle* controle() const { return controle_.get(); }
    AccessControlUi& accessControl() { return *ac_; }
    TFoSobre* sobre() const { return sobre_; }
    db::Session* session() const { return session_.get(); }
    void mostraVersao();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ativacao();
    void aposLogon();
    void adicionaLinha(const QString& line);
    void instalacaoTerminou();

    Options opt_;
    shell::DeploymentSettings deployment_;
    std::unique_ptr<db::Session> session_;
    std::unique_ptr<shell::TControle> controle_;
    AccessControlUi* ac_ = nullptr;
    bool primeiraAtivacao_ = true;
    bool logonOnConnect_ = true;
    bool afterLogonAttached_ = true;
    int versaoRegistrada_ = -1;
    int memoLines_ = 0;
    QPlainTextEdit* mensagem_ = nullptr;
    QPushButton* btnInstalar_ = nullptr;
    QToolButton* btnVersao_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QThread* worker_ = nullptr;
    QPointer<TFoSobre> sobre_;
};

} // namespace zav::app::rel
