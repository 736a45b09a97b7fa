/*
 * Runs the release installer's main window: a fixed-size panel whose log shows installation lines,
 * a busy bar, and a button that reads either "Instalar" or, when nothing is left to do, "Sair". On
 * the first show, ativacao connects from the location settings and starts a log-on through
 * AccessControlUi, whose afterLogon hook builds a TControle that decides what is still to install.
 * instalar hands the session to a worker thread that runs the ladder and then installs the query
 * user, and instalacaoTerminou rebuilds the TControle afterwards. While the worker runs, the
 * window refuses to close and controle_ is dropped so only the worker uses the connection.
 */
#include "release/principal_window.hpp"

#include "access/access_control_ui.hpp"
#include "access/users.hpp"
#include "common/app_hooks.hpp"
#include "common/artwork.hpp"
#include "common/worker_feed.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/session.hpp"
#include "release/ladder.hpp"
#include "release/release_program.hpp"
#include "shell/after_logon.hpp"
#include "shell/configuracao_window.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/sobre_window.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zav::app::rel {

TFoPrincipal::TFoPrincipal(Options options, QWidget* parent) : QWidget(parent), opt_(std::move(options)) {
    setObjectName("TFoPrincipal");
    // An empty settings folder falls back to the shell's default; the deployment settings are read
    // once here and reused by the dialogs.
    if (opt_.settingsFolder.empty()) opt_.settingsFolder = shell::settingsFolder();
    deployment_ = shell::readDeploymentSettings(opt_.settingsFolder / shell::kDeploymentFileName);
    setWindowTitle(qs(release::captionRelease()));
    setWindowIcon(artwork::appIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(466, 264);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 8);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(artwork::logo(28));
    head->addWidget(picture);
    auto* title = new QLabel(QString::fromUtf8("Sistema de Consolidação de arquivos DTS"), this);
    title->setObjectName("lblTitulo");
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(13);
    title->setFont(tf);
    head->addWidget(title, 1);
    v->addLayout(head);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(6, 4, 6, 6);
    pv->addWidget(new QLabel(QString::fromUtf8("Instalação:"), panel));
    mensagem_ = new QPlainTextEdit(panel);
    mensagem_->setObjectName("Mensagem");
    mensagem_->setReadOnly(true);
    mensagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mf = mensagem_->font();
    mf.setBold(true);
    mensagem_->setFont(mf);
    pv->addWidget(mensagem_, 1);
    v->addWidget(panel, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progresso");
    // The 0..0 range makes the bar a busy indicator; it is shown only while an installation runs.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(10);
    progress_->hide();
    v->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    btnVersao_ = new QToolButton(this);
    btnVersao_->setObjectName("btnVersao");
    btnVersao_->setText(QString::fromUtf8("Versão Atual"));
    btnVersao_->setAutoRaise(true);
    connect(btnVersao_, &QToolButton::clicked, this, [this] { mostraVersao(); });
    btnInstalar_ = new QPushButton(QString::fromUtf8(release::kBotaoInstalar), this);
    btnInstalar_->setObjectName("btnInstalar");
    QFont bf = btnInstalar_->font();
    bf.setBold(true);
    btnInstalar_->setFont(bf);
    btnInstalar_->setMinimumWidth(100);
    connect(btnInstalar_, &QPushButton::clicked, this, [this] { instalar(); });
    buttons->addWidget(btnVersao_);
    buttons->addStretch();
    buttons->addWidget(btnInstalar_);
    v->addLayout(buttons);

    ac_ = new AccessControlUi(this, access::kAppName, itCheckPassword | itAbout);
    if (opt_.prompt) ac_->setPrompt(opt_.prompt);
    // afterLogon does nothing once instalar detaches it, so a later log-on cannot rebuild
    // controle_ during or after a run.
    ac_->afterLogon = [this] {
        if (afterLogonAttached_) aposLogon();
    };
    // A denied access or an access-database error ends the application.
    ac_->onAccessDenied = [] { hooks().terminate(); };
    ac_->onAACDBError = [] { hooks().terminate(); };
    ac_->aboutClick = [this] { mostraVersao(); };

    // Centres the window on the primary screen when one exists.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFoPrincipal::~TFoPrincipal() {
    // Joins a running installation before the TControle and session go; the about window loses its
    // TControle first so it keeps no pointer to a deleted one.
    if (worker_) worker_->wait();
    if (sobre_) sobre_->setControle(nullptr);
    controle_.reset();
    session_.reset();
}

void TFoPrincipal::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Deferred to the event loop so the window appears before connecting; primeiraAtivacao_ limits
    // it to the first show.
    if (primeiraAtivacao_) QTimer::singleShot(0, this, [this] { ativacao(); });
}

void TFoPrincipal::ativacao() {
    // A second queued call after the flag has been cleared does nothing.
    if (!primeiraAtivacao_) return;
    const bool ok = conectar();
    if (!ok) {
        const std::string falha = shell::mensagemFalhaConexao(opt_.settingsFolder / shell::kLocationFileName);
        hooks().error(this, QString::fromUtf8(falha), QString::fromUtf8(kAppTitle));
        // The configuration dialog runs before the flag is cleared, so a reconnect made from it
        // through conectar also starts a log-on.
        mostraConfiguracao();
    }
    primeiraAtivacao_ = false;
}

bool TFoPrincipal::conectar() {
    // Logs off and drops the TControle and the session before reconnecting, so nothing keeps using
    // the old session.
    if (ac_->IsLoggedOn()) ac_->Logoff();
    if (sobre_) sobre_->setControle(nullptr);
    controle_.reset();
    session_.reset();
    const auto settings = shell::readLocationSettings(opt_.settingsFolder / shell::kLocationFileName);
    // Missing location settings fail without changing the access control's parameters.
    if (!settings) return false;
    const auto params = shell::connectParamsFrom(*settings);
    try {
        ac_->core().setConnectParams(params);
        ac_->core().setAppName(access::kAppName);
        session_ = std::make_unique<db::Session>(params);
        // Starts a transaction when the new session has none active; any exception leaves no
        // session and returns false.
        if (!session_->transaction().active()) session_->transaction().start();
    } catch (const std::exception&) {
        session_.reset();
        return false;
    }
    // Only connections of the first activation start a log-on.
    if (primeiraAtivacao_) ac_->Logon();
    return true;
}

void TFoPrincipal::mostraConfiguracao() {
    TFoConfiguracao::Binding b;
    b.settingsFile = opt_.settingsFolder / shell::kLocationFileName;
    b.deployment = deployment_;
    b.reconnect = [this] { return conectar(); };
    TFoConfiguracao dialog(std::move(b), this);
    dialog.exec();
}

void TFoPrincipal::aposLogon() {
    if (sobre_) sobre_->setControle(nullptr);
    controle_.reset();
    try {
        // On failure the error is shown and controle_ stays null, so the button keeps "Instalar".
        controle_ = std::make_unique<shell::TControle>(session_->transaction(), release::kVersaoBanco, release::kVersaoBeta,
                                                       release::kVersaoPrograma);
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    // The recorded program version is kept for instalar, which passes it to the ladder.
    versaoRegistrada_ = controle_->VersaoProgramaBD;
    // A database at this version still has something to install when the query tool's user
    // is missing there (made before that user existed): "Instalar" then runs no step and
    // installs the user, the recorded versions untouched.
    bool faltaUsuarioConsulta = false;
    if (controle_->VersoesOk) {
        try {
            faltaUsuarioConsulta = !consulta::usuarioConsultaInstalado(session_->transaction(),
                                                                      consulta::usuarioConsulta(deployment_).nome);
        } catch (const std::exception&) {
            // A name the settings spell wrongly is reported when the installation runs.
            faltaUsuarioConsulta = true;
        }
    }
    // The button turns to "Sair" only when nothing is to install and the query user exists;
    // instalar then just closes the window.
    if (release::nadaAInstalar(*controle_) && !faltaUsuarioConsulta)
        btnInstalar_->setText(QString::fromUtf8(release::kBotaoSair));
    // The installed-version line is written only into an empty log, after a blank line.
    if (const auto line = release::linhaVersaoInstalada(versaoRegistrada_); line && memoLines_ == 0) {
        adicionaLinha(QString());
        adicionaLinha(qs(*line));
    }
}

void TFoPrincipal::adicionaLinha(const QString& line) {
    // The first line fills the empty document's first block, so an empty first line still counts.
    QTextCursor c(mensagem_->document());
    c.movePosition(QTextCursor::End);
    if (memoLines_++ > 0) c.insertBlock();
    c.insertText(line);
    // Scrolls to the end so the newest line stays in view.
    mensagem_->verticalScrollBar()->setValue(mensagem_->verticalScrollBar()->maximum());
}

void TFoPrincipal::instalar() {
    // Any text other than "Instalar" means the button acts as "Sair".
    if (btnInstalar_->text() != QString::fromUtf8(release::kBotaoInstalar)) {
        close();
        return;
    }
    // Nothing starts without a session or while a run is active.
    if (!session_ || worker_) return;
    btnInstalar_->setEnabled(false);
    btnVersao_->setEnabled(false);
    progress_->show();
    afterLogonAttached_ = false;  // stays detached for the rest of the run
    if (sobre_) sobre_->setControle(nullptr);
    controle_.reset();  // nothing else touches the connection while the ladder runs
    // The recorded version and a plain session pointer are captured for the worker; the session
    // stays owned by this window, whose destructor waits for the thread before releasing it.
    const int recorded = versaoRegistrada_;
    db::Session* session = session_.get();
    const auto settingsFile = opt_.settingsFolder / shell::kDeploymentFileName;
    worker_ = QThread::create([this, session, recorded, settingsFile] {
        WorkerFeed sink(this);
        sink.onLine = [this](const QString& l) { adicionaLinha(l); };
        std::string failure;
        // When the ladder reports failure, the query-user step is skipped.
        if (!release::runLadder(*session, recorded, sink, &failure)) return;
        try {
            consulta::instalaUsuarioConsulta(*session, settingsFile);
        } catch (const std::exception& e) {
            // An error while installing the query user is logged after a blank line instead of
            // ending the run.
            sink.line("");
            sink.line(e.what());
        }
    });
    connect(worker_, &QThread::finished, this, [this] { instalacaoTerminou(); });
    worker_->start();
}

void TFoPrincipal::instalacaoTerminou() {
    // deleteLater because this runs from the thread's finished signal; clearing worker_ lets the
    // window close again.
    worker_->deleteLater();
    worker_ = nullptr;
    progress_->hide();
    try {
        // Rebuilt to read the versions the ladder recorded; on failure controle_ stays null and
        // the about window is given none.
        controle_ = std::make_unique<shell::TControle>(session_->transaction(), release::kVersaoBanco, release::kVersaoBeta,
                                                       release::kVersaoPrograma);
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
    }
    if (sobre_) sobre_->setControle(controle_.get());
    // After any run the button becomes "Sair", so the next click closes the window.
    btnInstalar_->setText(QString::fromUtf8(release::kBotaoSair));
    btnInstalar_->setEnabled(true);
    btnVersao_->setEnabled(true);
}

void TFoPrincipal::mostraVersao() {
    // The about window is created once and given the current TControle, which may be null.
    if (!sobre_) sobre_ = new TFoSobre(deployment_, this);
    sobre_->setControle(controle_.get());
    sobre_->showAbout();
}

void TFoPrincipal::keyPressEvent(QKeyEvent* e) {
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Only Ctrl+Alt+L with no other modifier matches; it releases the lock when a TControle exists
    // and no run is active, and re-enables the install button in every case.
    if (e->key() == Qt::Key_L && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        if (controle_ && !worker_) {
            try {
                controle_->LiberaBloqueio();
            } catch (const std::exception& ex) {
                hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
            }
        }
        btnInstalar_->setEnabled(true);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFoPrincipal::closeEvent(QCloseEvent* e) {
    if (worker_) {  // the ladder ends its step first
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
    // An accepted close ends the application through the hooks.
    hooks().terminate();
}

} // namespace zav::app::rel
