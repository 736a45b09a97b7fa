#pragma once
// The main window of ZAVDTS: owns the program's only database connection, runs the start-up
// checks, hands the log-on to access control, checks versions and the server family, and
// offers every function through the main menu carried by its toolbar band.
#include "access/access_control.hpp"
#include "shell/after_logon.hpp"
#include "shell/config_module.hpp"
#include "shell/controle.hpp"
#include "shell/main_menu.hpp"
#include "shell/processa_mensagens.hpp"
#include "shell/settings.hpp"
#include "shell/slideshow.hpp"
#include "shell/configuracao_window.hpp"
#include "shell/sobre_window.hpp"
#include "importdts/importa_dts_window.hpp"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QMenuBar;
class QAction;

namespace zav::db {
class Session;
}
namespace zav::reports {
class TDMFiltroRelatorio;
class TDMFiltroAv;
struct AdvancedFilter;
class TypeAheadSearch;
} // namespace zav::reports

namespace zav::app {

class AccessControlUi;
struct AmbienteRelatorios;
class BackgroundArea;
class TFoConfiguracao;
class TFoSobre;

class TFoPrincipal : public QWidget {
public:
    struct Options {
        std::filesystem::path settingsFolder;    // zavdts.ibb and zavdts.conf; default settingsFolder()
        std::filesystem::path programFolder;     // current folder; help and read-me from documentFolderFor(it); default the executable's folder
        std::function<int()> today;              // AAAAMMDD; default the computer's date
        std::function<std::string()> serverVersion;  // default: asked from the server
        access::LogonPrompt* prompt = nullptr;   // default: the password dialog
        bool versionNotice = true;               // fetch the version information after log-on
        std::function<std::string()> importClock; // "HH:MM:SS" of the import lines; default the clock
    };
    explicit TFoPrincipal(Options options, QWidget* parent = nullptr);
    ~TFoPrincipal() override;

    // State the rest of the program reads.
    bool PrimeiraAtivacao = true;
    bool Producao = true;
    bool BDLocal = true;
    // Why the program has no connection (the date check, a failed connection), for the
    // commands that need one.
    std::string semConexao_;
    std::string CMPTAberta;
    std::string CodGestor;
    int CodUF = 0;
    std::string CodMun;
    int IndiceMapa() const { return slideshow_.indiceMapa(); }

    db::Session* session() const { return session_.get(); }
    shell::TControle* controle() const { return controle_.get(); }
    AccessControlUi& accessControl() { return *ac_; }
    bool checa_pr_concluido();

    // Before- and after-connection steps around opening the connection; answers whether the
    // connection opened (the log-on then follows from the event loop).
    bool conectar();
    // Shows the location dialog modally. Opened from the first-run window, leaving it returns
    // there instead of ending the program.
    void mostraConfiguracao(bool daPrimeiraExecucao = false);
    // The first-run window, when no database is configured (`faltando` empty) or the configured
    // one is not there (`faltando` names it).
    void mostraPrimeiraExecucao(const std::string& faltando);

    // Widgets, for the tests and the screenshots.
    QAction* action(const QString& plainCaption) const { return actions_.value(plainCaption); }
    QMenu* topMenu(int index) const { return topMenus_.value(index); }
    QMenuBar* menuBar() const { return menuBar_; }
    QString statusPanel0() const;
    QString statusPanel1() const;
    // The status bar after log-on: the user, the database and the months loaded.
    QString statusUsuario() const;
    QString statusBanco() const;
    QString statusMeses() const;
    QLabel* banner() const { return banner_; }
    QLabel* label(const char* name) const;
    bool menuAttached() const;
    TFoSobre* sobre() const { return sobre_; }
    int visiblePicture() const { return slideshow_.topmost(); }
    void slideshowTick();
    void runCommand(const shell::MenuEntry& entry);
    // What report windows read from this window; the shared report state is made on first use.
    AmbienteRelatorios ambienteRelatorios();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildWindow();
    void buildMenu(QMenu* parent, const shell::MenuEntry& entry);
    void ativacao();
    void aposLogon();
    void restringeMenus();
    void abreJanela(const shell::MenuEntry& entry);
    void abreSobre();
    TFoImportaDTS::Binding bindingImportacao();
    void liberarBD();
    void gerarReduzida();
    void centraLeiame();
    void setMenusEnabled(bool config, bool manut);
    void liberaControle();
    void atualizaBarraDeStatus();

    Options opt_;
    shell::DeploymentSettings deployment_;
    std::unique_ptr<db::Session> session_;
    std::unique_ptr<shell::TDMConfig> config_;
    std::unique_ptr<shell::TControle> controle_;
    db::ConnectParams params_;
    AccessControlUi* ac_ = nullptr;
    shell::ProcessaMensagens processa_;
    shell::Slideshow slideshow_;
    QTimer tmMapa_;
    bool shownOnce_ = false;

    QMenuBar* menuBar_ = nullptr;
    QList<QMenu*> topMenus_;
    QHash<QString, QAction*> actions_;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panelUsuario_ = nullptr;
    QLabel* panelBanco_ = nullptr;
    QLabel* panelMeses_ = nullptr;
    BackgroundArea* area_ = nullptr;
    QLabel* leiame_ = nullptr;
    QLabel* labelDts_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* banner_ = nullptr;
    QPointer<TFoSobre> sobre_;
    QPointer<TFoConfiguracao> configuracao_;
    int nameCounter_ = 0;

    // Shared by every report window for the whole run: the filter lists, the advanced filter
    // in force and its window's logic, and the grids' type-ahead buffer.
    std::unique_ptr<reports::TDMFiltroRelatorio> filtroRelatorio_;
    std::unique_ptr<reports::TDMFiltroAv> filtroAv_;
    std::unique_ptr<reports::AdvancedFilter> filtroAtivo_;
    std::unique_ptr<reports::TypeAheadSearch> busca_;
    const db::Session* sessaoRelatorios_ = nullptr;
};

} // namespace zav::app
