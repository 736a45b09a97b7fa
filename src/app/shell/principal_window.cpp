/*
 * The program's main window: a yellow top band, a menu band with a "Sair" panel, a white area
 * showing the slideshow with red labels and a start-up banner, and a status bar. On the first show
 * the computer's date is checked and the first activation is queued; that activation connects, or
 * else opens the first-run window or the location dialog. A log-on then runs `aposLogon`, which
 * loads the manager and version data, attaches the access control to the session's transaction and
 * shows the menus again. Menu actions go through `runCommand` and `abreJanela`, which picks each
 * window from the entry's window class and needs a session for all but the saved-report preview.
 */
#include "shell/principal_window.hpp"

#include "access/access_control_ui.hpp"
#include "access/maintain_window.hpp"
#include "access/rights.hpp"
#include "access/users.hpp"
#include "common/app_hooks.hpp"
#include "common/artwork.hpp"
#include "common/placeholder_window.hpp"
#include "consulta/consulta_bd_window.hpp"
#include "consulta/usuario_consulta.hpp"
#include "painel/painel_window.hpp"
#include "preview/preview_window.hpp"
#include "importdts/consulta_param_window.hpp"
#include "importdts/exclui_dts_window.hpp"
#include "importdts/importa_dts_window.hpp"
#include "importdts/removal.hpp"
#include "reduzida/gera_reduzida_window.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/registry.hpp"
#include "reports/definicoes_window.hpp"
#include "reports/relatorio_window.hpp"
#include "db/session.hpp"
#include "reduzida/reduzida_lock.hpp"
#include "schema/month_tables.hpp"
#include "shell/configuracao_window.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/novo_banco.hpp"
#include "shell/primeira_execucao_window.hpp"
#include "shell/sobre_window.hpp"
#include "shell/version_notice.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusTipEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace zav::app {

using shell::MenuCommand;
using shell::MenuEntry;

// The white client area with the stacked background pictures; it paints the one on top.
class BackgroundArea : public QWidget {
public:
    // Auto-filled white, so the area stays white before the first picture is painted and wherever
    // the picture does not cover it.
    BackgroundArea(const shell::Slideshow& show, QWidget* parent) : QWidget(parent), show_(show) {
        setObjectName("ClientArea");
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    // The picture is rebuilt only when the slideshow's top index or the widget's size has changed.
    // A resize with the same picture still rebuilds it at the new size, and repaints between ticks
    // reuse the cache.
    void paintEvent(QPaintEvent*) override {
        const int n = show_.topmost();
        if (cacheIndex_ != n || cache_.size() != size()) {
            cache_ = artwork::background(n, size());
            cacheIndex_ = n;
        }
        QPainter(this).drawImage(0, 0, cache_);
    }

private:
    // A reference, not a copy: the slideshow must outlive this widget, and each paint reads its
    // current top index.
    const shell::Slideshow& show_;
    QImage cache_;
    // -1 matches no picture index, so the first paint always builds the cache.
    int cacheIndex_ = -1;
};

namespace {

// The catalogue entry of a report window that this version prints; nullptr otherwise.
const reports::CatalogueEntry* reportEntry(const std::string& windowClass) {
    // A linear scan that answers the first entry of the window class whose code has a report
    // definition. A class with no definition answers nullptr, so `abreJanela` tries its other
    // windows and ends with the placeholder.
    for (const auto& e : reports::catalogue())
        if (e.windowClass == windowClass && reports::findDefinition(e.code)) return &e;
    return nullptr;
}

// The "Sair" panel: ends the program when clicked.
class ClickPanel : public QLabel {
public:
    // The callback is moved in; an empty one makes clicks do nothing.
    ClickPanel(const QString& text, QWidget* parent, std::function<void()> clicked)
        : QLabel(text, parent), clicked_(std::move(clicked)) {}

protected:
    // Any button's release on the panel fires the callback, with no check of which button or where
    // it was released.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

// The top band: yellow, with the logo and the program's name at its left.
class TopBand : public QWidget {
public:
    // The fixed 64 px height fits the 56 px logo drawn at y 4 and the 64 px text boxes of
    // paintEvent.
    explicit TopBand(QWidget* parent) : QWidget(parent) {
        setObjectName("PanelTopo");
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The band is filled first, so the logo and both texts are drawn over the yellow.
        p.fillRect(rect(), QColor(0xFF, 0xCC, 0x00));
        p.drawPixmap(8, 4, artwork::logo(56));
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(30);
        p.setFont(f);
        p.setPen(QColor(0x00, 0x5A, 0x64));
        const QString name = QStringLiteral("ZAVDTS");
        p.drawText(QRect(74, 0, 400, 64), Qt::AlignVCenter | Qt::AlignLeft, name);
        // The subtitle starts 16 px after the bold 30 px name. The name is measured with the same
        // font it was drawn in, so if it measures 120 px the subtitle starts at 74 + 120 + 16 =
        // 210.
        const int after = 74 + QFontMetrics(f).horizontalAdvance(name) + 16;
        f.setBold(false);
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(QColor(0x40, 0x30, 0x00));
        p.drawText(QRect(after, 2, 600, 64), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8("Consolidação dos arquivos DTS"));
    }
};

// Builds a bold red label on a transparent background. `adjustSize` gives it its text's size right
// away, which `centraLeiame` needs to centre it by width and height.
QLabel* redLabel(const QString& text, int pixels, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(pixels);
    l->setFont(f);
    l->setStyleSheet("color: #FF0000; background: transparent;");
    l->adjustSize();
    return l;
}

// Today as a single number, year × 10000 + month × 100 + day. Integer order is then calendar
// order, so it can be compared directly with `kDataRelease`.
int todayNumber() {
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

} // namespace

// The settings folder defaults before the deployment settings are read from it, so that read
// always has a folder.
TFoPrincipal::TFoPrincipal(Options options, QWidget* parent) : QWidget(parent), opt_(std::move(options)) {
    setObjectName("TFoPrincipal");
    if (opt_.settingsFolder.empty()) opt_.settingsFolder = shell::settingsFolder();
    if (opt_.programFolder.empty()) opt_.programFolder = QCoreApplication::applicationDirPath().toStdString();
    deployment_ = shell::readDeploymentSettings(opt_.settingsFolder / shell::kDeploymentFileName);
    setWindowTitle(QString::fromUtf8(shell::kCaptionPrincipal));
    setWindowIcon(artwork::appIcon());

    // The access-control callbacks are set before any connection exists, so the user callbacks
    // test `config_`, which stays empty until `conectar` succeeds.
    ac_ = new AccessControlUi(this, access::kAppName, itCheckPassword | itApplicationShield | itAbout);
    if (opt_.prompt) ac_->setPrompt(opt_.prompt);
    ac_->afterLogon = [this] { aposLogon(); };
    ac_->onAccessDenied = [] { hooks().terminate(); };
    ac_->onAACDBError = [] { hooks().terminate(); };
    ac_->aboutClick = [this] { abreSobre(); };
    ac_->userMaintenance = [this] { showUserMaintenance(*ac_, this); };
    ac_->onChangeUserName = [this](const std::string& o, const std::string& n) {
        if (config_) shell::aoTrocarNomeUsuario(*config_, o, n);
    };
    ac_->onChangeUserType = [this](const std::string& u, const std::string& o, const std::string& n) {
        if (config_) shell::aoTrocarTipoUsuario(*config_, u, o, n);
    };
    ac_->onRemoveUser = [this](const std::string& u) {
        if (config_) shell::aoRemoverUsuario(*config_, u);
    };

    // Creation: PrimeiraAtivacao, IndiceMapa 0, the hint handler (event()), the slideshow.
    processa_.reset();
    // The window is built before the timer starts, so the first tick always finds `area_`.
    buildWindow();
    tmMapa_.setInterval(shell::Slideshow::kIntervalMs);
    connect(&tmMapa_, &QTimer::timeout, this, [this] { slideshowTick(); });
    tmMapa_.start();
    // A private copy keeping its settings beside it works from its own folder; an installed
    // program leaves the folder it was started in (never /usr/bin) for the file dialogs.
    if (opt_.programFolder == opt_.settingsFolder) QDir::setCurrent(QString::fromStdString(opt_.programFolder.string()));
}

// The timer stops first, so no tick repaints during teardown. The About window lets go of
// `controle_` before it is destroyed. `controle_` and `config_` go before `session_`, because
// `config_` was built on the session's transaction.
TFoPrincipal::~TFoPrincipal() {
    tmMapa_.stop();
    if (sobre_) sobre_->setControle(nullptr);
    controle_.reset();
    config_.reset();
    session_.reset();
}

void TFoPrincipal::buildWindow() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new TopBand(this));

    auto* band = new QWidget(this);
    band->setObjectName("PanelMenu");
    band->setFixedHeight(28);
    band->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(band);
    h->setContentsMargins(2, 0, 0, 0);
    h->setSpacing(0);
    menuBar_ = new QMenuBar(band);
    menuBar_->setObjectName("ToolBar1");
    // A non-native menu bar stays inside the band next to the "Sair" panel instead of moving to a
    // system menu bar.
    menuBar_->setNativeMenuBar(false);
    h->addWidget(menuBar_, 0, Qt::AlignVCenter);
    h->addStretch(1);
    // `close()` goes through `closeEvent`, which ends the program once the close is accepted.
    auto* sair = new ClickPanel(QStringLiteral("Sair"), band, [this] { close(); });
    sair->setObjectName("PanelSair");
    sair->setFixedWidth(48);
    sair->setAlignment(Qt::AlignCenter);
    sair->setFrameStyle(QFrame::Panel | QFrame::Raised);
    sair->setCursor(Qt::PointingHandCursor);
    QFont sf = sair->font();
    sf.setBold(true);
    sair->setFont(sf);
    h->addWidget(sair);
    v->addWidget(band);
    // A null parent makes each top entry a menu on `menuBar_`; its children are added recursively.
    for (const auto& top : shell::mainMenu()) buildMenu(nullptr, top);

    area_ = new BackgroundArea(slideshow_, this);
    // Stretch factor 1 gives the background area all the height the two bands and the status bar
    // leave.
    v->addWidget(area_, 1);
    leiame_ = redLabel(QStringLiteral("ZAVDTS - Consolida DTS"), 32, area_, "LLeiame");
    labelDts_ = redLabel(QString::fromUtf8("DTS de 01 / 2008 até 02 / 2012"), 32, area_, "Label_DTS");
    labelDts_->move(8, 8);
    label1_ = redLabel(QStringLiteral("MODO DESENVOLVIMENTO!"), 64, area_, "Label1");
    // Shown only while `Producao` is false; `ativacao` sets it to true and hides this label.
    label1_->setVisible(!Producao);
    banner_ = new QLabel(QStringLiteral("Iniciando o SISTEMA...    Aguarde ..."), area_);
    banner_->setObjectName("Panel6");
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setStyleSheet("background: #008080; color: white; border: 2px outset #40A0A0;");
    QFont bf = banner_->font();
    bf.setBold(true);
    bf.setPixelSize(18);
    banner_->setFont(bf);
    // A fixed size, so `centraLeiame` centres the banner from known dimensions (420 × 56).
    banner_->resize(420, 56);

    auto* status = new QFrame(this);
    status->setObjectName("StatusBar1");
    auto* sh = new QHBoxLayout(status);
    sh->setContentsMargins(1, 1, 1, 1);
    sh->setSpacing(2);
    panel0_ = new QLabel(QString::fromUtf8(" Versão "), status);
    panel0_->setObjectName("StatusPanel0");
    panel0_->setFixedWidth(83);
    panel1_ = new QLabel(status);
    panel1_->setObjectName("StatusPanel1");
    // After log-on: who, on which database, and the months loaded.
    panelUsuario_ = new QLabel(status);
    panelUsuario_->setObjectName("StatusUsuario");
    panelBanco_ = new QLabel(status);
    panelBanco_->setObjectName("StatusBanco");
    panelBanco_->setMaximumWidth(360);
    panelMeses_ = new QLabel(status);
    panelMeses_->setObjectName("StatusMeses");
    for (auto* p : {panel0_, panel1_, panelUsuario_, panelBanco_, panelMeses_}) p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The user, database and months panels stay hidden until `atualizaBarraDeStatus` finds a
    // logged-on session.
    for (auto* p : {panelUsuario_, panelBanco_, panelMeses_}) p->hide();
    sh->addWidget(panel0_);
    sh->addWidget(panel1_, 1);
    sh->addWidget(panelUsuario_);
    sh->addWidget(panelBanco_);
    sh->addWidget(panelMeses_);
    sh->addSpacing(16);
    v->addWidget(status);
    resize(1024, 700);
}

// Only menus and submenus can go on the menu bar; separators and commands are added to the parent
// menu. A menu and its own action share one counter value, and the next item takes the next value:
// the first top menu gets menu1/acao1 and its first command gets acao2.
void TFoPrincipal::buildMenu(QMenu* parent, const MenuEntry& e) {
    using K = MenuEntry::Kind;
    const QString caption = qs(e.caption);
    if (e.kind == K::Separator) {
        QAction* s = parent->addSeparator();
        s->setVisible(e.visible);
        return;
    }
    if (e.kind == K::Menu || e.kind == K::Submenu) {
        QMenu* m = parent ? parent->addMenu(caption) : menuBar_->addMenu(caption);
        m->setToolTipsVisible(true);
        m->setObjectName(QStringLiteral("menu%1").arg(++nameCounter_));
        m->menuAction()->setObjectName(QStringLiteral("acao%1").arg(nameCounter_));
        setHint(m->menuAction(), qs(e.hint));
        // Menus and commands are indexed by their plain caption, so `restringeMenus` can find
        // "Controle de Acesso" by that text.
        actions_.insert(qs(shell::plainCaption(e.caption)), m->menuAction());
        if (!parent) topMenus_.append(m);
        for (const auto& c : e.children) buildMenu(m, c);
        return;
    }
    QAction* a = parent->addAction(caption);
    a->setObjectName(QStringLiteral("acao%1").arg(++nameCounter_));
    setHint(a, qs(e.hint));
    a->setVisible(e.visible);
    a->setEnabled(e.enabled);
    actions_.insert(qs(shell::plainCaption(e.caption)), a);
    // The lambda keeps a reference to the menu entry, so that entry must stay alive as long as the
    // action can be triggered.
    connect(a, &QAction::triggered, this, [this, &e] { runCommand(e); });
}

QString TFoPrincipal::statusPanel0() const { return panel0_->text(); }
QString TFoPrincipal::statusPanel1() const { return panel1_->text(); }
// Hidden panels answer an empty text. The database panel answers its tool tip, the full path, not
// the shortened text it shows.
QString TFoPrincipal::statusUsuario() const { return panelUsuario_->isHidden() ? QString() : panelUsuario_->text(); }
QString TFoPrincipal::statusBanco() const { return panelBanco_->isHidden() ? QString() : panelBanco_->toolTip(); }
QString TFoPrincipal::statusMeses() const { return panelMeses_->isHidden() ? QString() : panelMeses_->text(); }

// The three panels are shown only with a session and a logged-on user; otherwise they are hidden
// and left unchanged.
void TFoPrincipal::atualizaBarraDeStatus() {
    const bool logado = session_ && ac_->IsLoggedOn();
    for (auto* p : {panelUsuario_, panelBanco_, panelMeses_}) p->setVisible(logado);
    if (!logado) return;
    panelUsuario_->setText(qs(shell::textoUsuarioLogado(ac_->core().state().userName)) + QStringLiteral(" "));
    // A long path keeps its start and its file name; the whole of it is the tool tip.
    const QString banco = qs(params_.database);
    panelBanco_->setToolTip(banco);
    // The path is shortened in the middle to fit the panel's 360 px maximum less 12 px for the
    // padding spaces, so 348 px of text at most.
    panelBanco_->setText(QStringLiteral(" ") +
                         panelBanco_->fontMetrics().elidedText(banco, Qt::ElideMiddle, panelBanco_->maximumWidth() - 12) +
                         QStringLiteral(" "));
    std::string meses;
    try {
        meses = shell::textoMesesCarregados(importdts::processedMonths(session_->transaction()));
    } catch (const std::exception& e) {
        // A failed months query shows the exception's text in the panel instead of ending the
        // update.
        meses = e.what();
    }
    panelMeses_->setText(QStringLiteral(" ") + qs(meses) + QStringLiteral(" "));
}
// Looks up one of the area's labels by the object name given to `redLabel`, for example "Label1".
QLabel* TFoPrincipal::label(const char* name) const { return area_->findChild<QLabel*>(QString::fromLatin1(name)); }
// Before the window is shown no child is visible, so the bar counts as attached unless it was
// hidden explicitly, as `aposLogon` does while its steps run.
bool TFoPrincipal::menuAttached() const { return menuBar_->isVisible() || (!isVisible() && !menuBar_->isHidden()); }

// Status tips sent by hovered menus and actions are consumed here and never reach the base class.
bool TFoPrincipal::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        // The hint panel shows the long part of the current hint.
        panel1_->setText(QStringLiteral(" ") + static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QWidget::event(e);
}

void TFoPrincipal::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    centraLeiame();
}

// `area_` is null until `buildWindow` creates it, so a resize before then does nothing. With a
// 1000 × 600 area and a 400 × 40 read-me label, the label goes to (300, 260) and the banner to
// (290, 400).
void TFoPrincipal::centraLeiame() {
    if (!area_) return;
    leiame_->move((area_->width() - leiame_->width()) / 2, (area_->height() - leiame_->height()) / 2 - 20);
    banner_->move((area_->width() - banner_->width()) / 2, area_->height() * 2 / 3);
    label1_->move((area_->width() - label1_->width()) / 2, area_->height() / 4);
}

// Only the first two top menus are changed; with fewer than two top menus nothing happens.
void TFoPrincipal::setMenusEnabled(bool config, bool manut) {
    if (topMenus_.size() > 1) {
        topMenus_[0]->menuAction()->setEnabled(config);
        topMenus_[1]->menuAction()->setEnabled(manut);
    }
}

// The date check runs only on the first show; later shows just re-centre the labels. A date before
// the release date clears `PrimeiraAtivacao`, so the queued activation never connects, and keeps a
// reason in `semConexao_` that later commands report.
void TFoPrincipal::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    centraLeiame();
    if (shownOnce_) return;
    shownOnce_ = true;
    setMenusEnabled(true, true);
    try {
        // The `today` option lets the caller supply the date; without it the computer's date is
        // used.
        const int today = opt_.today ? opt_.today() : todayNumber();
        if (today < shell::kDataRelease) {
            PrimeiraAtivacao = false;
            semConexao_ = shell::kMsgDataComputador;
            hooks().error(this, QString::fromUtf8(shell::kMsgDataComputador), QString::fromUtf8(kAppTitle));
        }
    } catch (...) {
        // A failure of the date check is ignored: the connection is tried as usual.
    }
    // The first activation follows once the window is up.
    QTimer::singleShot(0, this, [this] { ativacao(); });
}

// Every activation of the window calls `ativacao`, but only the first one gets past its
// `PrimeiraAtivacao` test and connects.
void TFoPrincipal::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && shownOnce_) ativacao();
}

// `Producao` is set on every call; the connection and everything after it run only once, the first
// time.
void TFoPrincipal::ativacao() {
    Producao = true;
    label1_->setVisible(!Producao);
    if (!PrimeiraAtivacao) return;
    PrimeiraAtivacao = false;
    if (!conectar()) {
        // No database yet, or the configured one is gone: the first-run window, not an error.
        const auto settings = shell::readLocationSettings(opt_.settingsFolder / shell::kLocationFileName);
        // A missing location file, or one with an empty path, means nothing is configured: the
        // first-run window opens with no missing database named.
        if (!settings || settings->path.empty()) {
            mostraPrimeiraExecucao({});
            return;
        }
        // An old station's Windows path is not a database gone: its message names it.
        if (!shell::caminhoLocalDoWindows(*settings) && shell::bancoNaoEncontrado(settings->connectionName())) {
            mostraPrimeiraExecucao(settings->connectionName());
            return;
        }
        semConexao_ = shell::kMsgFalhaConexao;
        const std::string falha = shell::mensagemFalhaConexao(opt_.settingsFolder / shell::kLocationFileName);
        hooks().error(this, QString::fromUtf8(falha), QString::fromUtf8(kAppTitle));
        mostraConfiguracao();
    }
}

// `semConexao_` is set before the window opens and cleared only if a session exists once it
// closes, so commands opened afterwards still say why there is no connection.
void TFoPrincipal::mostraPrimeiraExecucao(const std::string& faltando) {
    semConexao_ = faltando.empty() ? std::string("nenhum banco de dados configurado") : shell::textoBancoNaoEncontrado(faltando);
    TFoPrimeiraExecucao::Binding b;
    b.settingsFolder = opt_.settingsFolder;
    b.deployment = deployment_;
    b.faltando = faltando;
    // Opened from the first run, the location dialog's cancel does not end the program (see
    // `cancelEndsProgram`), and success is judged by whether a session now exists.
    b.abrirExistente = [this] {
        mostraConfiguracao(true);
        return session_ != nullptr;
    };
    b.conectar = [this] { return conectar(); };
    TFoPrimeiraExecucao w(std::move(b), this);
    w.exec();
    if (session_) semConexao_.clear();
}

// The About window lets go of `controle_` before it is destroyed, so it never keeps a dangling
// pointer.
void TFoPrincipal::liberaControle() {
    if (sobre_) sobre_->setControle(nullptr);
    controle_.reset();
}

// Every call tears down the previous connection state, including log-off and the status bar,
// before reading the settings again. It answers false when the location file cannot be read, or
// when setting up the session or its transaction throws; in both cases `session_` stays empty.
bool TFoPrincipal::conectar() {
    // Before the connection.
    setMenusEnabled(true, true);
    params_ = {};
    if (ac_->IsLoggedOn()) ac_->Logoff();
    liberaControle();
    config_.reset();
    session_.reset();
    atualizaBarraDeStatus();
    const auto settings = shell::readLocationSettings(opt_.settingsFolder / shell::kLocationFileName);
    if (!settings) return false;
    BDLocal = settings->bdLocal();
    params_ = shell::connectParamsFrom(*settings);
    try {
        ac_->core().setConnectParams(params_);
        ac_->core().setAppName(access::kAppName);
        session_ = std::make_unique<db::Session>(params_);
        // The transaction is started only if the session did not start it already.
        if (!session_->transaction().active()) session_->transaction().start();
    } catch (const std::exception&) {
        session_.reset();
        return false;
    }
    // `config_` is created only after the session and its transaction exist, and before `Logon`,
    // so the user callbacks set in the constructor can use it.
    config_ = std::make_unique<shell::TDMConfig>(session_->transaction());
    // After the connection.
    ac_->Logon();
    CMPTAberta = shell::kCMPTAberta;
    return true;
}

// `cancelEndsProgram` is judged when cancel is pressed: it ends the program only outside the first
// run and while there is still no session.
void TFoPrincipal::mostraConfiguracao(bool daPrimeiraExecucao) {
    if (!configuracao_) {
        TFoConfiguracao::Binding b;
        b.settingsFile = opt_.settingsFolder / shell::kLocationFileName;
        b.deployment = deployment_;
        b.reconnect = [this] { return conectar(); };
        b.setBDLocal = [this](bool local) { BDLocal = local; };
        b.cancelEndsProgram = [this, daPrimeiraExecucao] { return !daPrimeiraExecucao && !session_; };
        configuracao_ = new TFoConfiguracao(std::move(b), this);
    }
    // A `QPointer` becomes null if the dialog is destroyed during `exec`, and deleting null does
    // nothing.
    QPointer<TFoConfiguracao> dialog = configuracao_;
    dialog->exec();
    // The reference is dropped; the menu command makes a new dialog next time.
    delete dialog.data();
    configuracao_ = nullptr;
}

// The menu bar is hidden until every step succeeds. Without a session the method returns right
// away and the menus stay hidden.
void TFoPrincipal::aposLogon() {
    menuBar_->setVisible(false);  // no command while these steps run
    liberaControle();
    ac_->core().checkPass = true;
    if (!session_) return;
    try {
        // The `serverVersion` option lets the caller supply the server version; by default it is
        // read with the current connection parameters.
        auto serverVersion = opt_.serverVersion ? opt_.serverVersion : std::function<std::string()>([this] {
            return shell::versaoServidor(params_);
        });
        auto r = shell::afterLogon(session_->transaction(), deployment_, serverVersion);
        CodGestor = r.codGestor;
        CodUF = r.codUF;
        CodMun = r.codMun;
        processa_.reset();
        controle_ = std::move(r.controle);
        // The access control is attached to the session's transaction, which it is given as the
        // one to confirm.
        controle_->setTransactionsToConfirm({&session_->transaction()});
        panel0_->setText(qs(r.statusVersao));
        setWindowTitle(qs(r.caption));
        if (sobre_) sobre_->setControle(controle_.get());
        if (r.versoesCompativeis) {
            // Compatible versions with a server message still end the program once the message has
            // been shown.
            if (r.mensagemServidor) {
                hooks().error(this, qs(*r.mensagemServidor), QString::fromUtf8(kAppTitle));
                hooks().terminate();
            }
            if (r.checaVersaoInfo && Producao && opt_.versionNotice) {
                auto* notice = new VersionNotice(this, opt_.settingsFolder, deployment_);
                // The notice deletes itself through `deleteLater` when it finishes, so nothing
                // else owns it.
                notice->finished = [notice](const QString&) { notice->deleteLater(); };
                notice->start();
            }
        } else {
            // Incompatible versions do not end the program: the rights are applied and then the
            // menus are restricted.
            hooks().error(this, qs(r.mensagemVersao), QString::fromUtf8(kAppTitle));
            ac_->ApplyAppRights();
            restringeMenus();
        }
    } catch (const std::exception& e) {
        // The banner stays and the menu stays detached; "Sair" still ends the program.
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    atualizaBarraDeStatus();
    tmMapa_.start();
    banner_->hide();
    menuBar_->setVisible(true);
}

// Every top menu but the last is disabled, and so is every item of the first. With four top menus,
// menus 0 to 2 are disabled and menu 3, the help menu, is left enabled with all its items.
void TFoPrincipal::restringeMenus() {
    for (int i = 0; i + 1 < topMenus_.size(); ++i) topMenus_[i]->menuAction()->setEnabled(false);
    for (QAction* a : topMenus_[0]->actions()) a->setEnabled(false);
    // A missing "Controle de Acesso" entry answers null and is skipped.
    if (QAction* ca = actions_.value(QStringLiteral("Controle de Acesso"))) ca->setEnabled(false);
    // Help, read-me and About stay usable whatever the locked rights say.
    QMenu* ajuda = topMenus_.last();
    ajuda->menuAction()->setEnabled(true);
    for (QAction* a : ajuda->actions()) a->setEnabled(true);
}

// Answers false when there is no session.
bool TFoPrincipal::checa_pr_concluido() {
    return session_ && schema::competenciaConcluida(session_->transaction(), CMPTAberta);
}

// The repaint lets `paintEvent` notice a new top picture and rebuild its cache.
void TFoPrincipal::slideshowTick() {
    slideshow_.tick();
    area_->update();
}

// A command's exception is shown as an error dialog instead of leaving through Qt's event loop.
void TFoPrincipal::runCommand(const MenuEntry& e) {
    try {
        switch (e.command) {
        case MenuCommand::ConfigurarBD: mostraConfiguracao(); break;
        case MenuCommand::LiberarBD: liberarBD(); break;
        case MenuCommand::GerarReduzida: gerarReduzida(); break;
        case MenuCommand::AjudaTopicos: {
            const QString file = QString::fromStdString((shell::documentFolderFor(opt_.programFolder) / "ajuda.html").string());
            QUrl url = QUrl::fromLocalFile(file);
            // The help page opens at its "Ajuda" anchor.
            url.setFragment(QStringLiteral("Ajuda"));
            hooks().openUrl(url);
            break;
        }
        case MenuCommand::LeiaMe:
            hooks().openUrl(QUrl::fromLocalFile(
                QString::fromStdString((shell::documentFolderFor(opt_.programFolder) / "leiame_ZAVDTS.txt").string())));
            break;
        case MenuCommand::Versao: abreSobre(); break;
        case MenuCommand::CadastroUsuarios:
            if (ac_->userMaintenance) ac_->userMaintenance();
            break;
        default: abreJanela(e); break;
        }
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

// The checks run in order and the first that matches opens its window. Only the saved-report
// preview opens without a session. Form rights are applied only when the entry asks for them and a
// user is logged on. An entry that matches nothing opens a placeholder named after its window
// class.
void TFoPrincipal::abreJanela(const MenuEntry& e) {
    // Without a connection no window has data to show: say why, not that it is missing.
    if (!session() && e.command != MenuCommand::SalvoEmArquivo) {
        hooks().error(this, qs(shell::textoSemConexao(semConexao_)), QString::fromUtf8(kAppTitle));
        return;
    }
    // The window of the command; those of later versions stand in as placeholders.
    const QString caption = e.captionFromHint ? qs(shell::windowCaptionFor(e)) : qs(shell::plainCaption(e.caption));
    if (e.windowClass == "TFoGeraReduzida" && session()) {
        TFoGeraReduzida w(*session(), this);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
        w.exec();
        return;
    }
    if (const auto* report = reportEntry(e.windowClass); report && session()) {
        const auto w = criaJanelaRelatorio(*report, ambienteRelatorios(), this);
        w->setWindowTitle(caption);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(w.get());
        w->exec();
        return;
    }
    if (e.windowClass == "TFoPainel" && session()) {
        // The panel follows the manager, municipality and hospital chosen in the report windows.
        TFoPainel w(*session(), ambienteRelatorios().filtro->selection(), this);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
        w.exec();
        return;
    }
    if (e.command == MenuCommand::SalvoEmArquivo) {
        // The preview opened empty, for loading a saved report and printing it.
        TQRPreview w(std::nullopt, this);
        w.exec();
        return;
    }
    if (e.windowClass == "TFoConsultaBD" && session()) {
        TFoConsultaBD w(consulta::conexaoConsulta(params_, consulta::usuarioConsulta(deployment_)), this);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
        w.exec();
        return;
    }
    if (e.windowClass == "TFoImportaDTS" && session()) {
        TFoImportaDTS w(bindingImportacao(), this);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
        w.exec();
        // An import can load new months, so the status bar is refreshed after the window closes.
        atualizaBarraDeStatus();  // the months loaded
        return;
    }
    if (e.windowClass == "TFoExcluiDTS" && session()) {
        TFoExcluiDTS w(*session(), this);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
        w.exec();
        atualizaBarraDeStatus();
        return;
    }
    // The parameters query needs `config_`, which exists only after a successful connection.
    if (e.windowClass == "TFoConsultaParam" && config_) {
        TFoConsultaParam w(*config_, this);
        if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
        w.exec();
        return;
    }
    PlaceholderWindow w(qs(e.windowClass), caption, this);
    if (e.rights && ac_->IsLoggedOn()) ac_->ApplyFormRights(&w);
    w.exec();
}

// The caller must have a session, since it is dereferenced here. The session pointer is compared
// with the one the shared state was built for, and the state is rebuilt when they differ.
// `filtroAtivo_` is created before `filtroAv_`, which is built on it.
AmbienteRelatorios TFoPrincipal::ambienteRelatorios() {
    // The shared state belongs to one connection: a new connection starts it afresh.
    if (sessaoRelatorios_ != session_.get() || !filtroRelatorio_) {
        filtroRelatorio_ = std::make_unique<reports::TDMFiltroRelatorio>(*session_);
        filtroAtivo_ = std::make_unique<reports::AdvancedFilter>();
        filtroAv_ = std::make_unique<reports::TDMFiltroAv>(*session_, *filtroAtivo_);
        busca_ = std::make_unique<reports::TypeAheadSearch>();
        sessaoRelatorios_ = session_.get();
    }
    AmbienteRelatorios a;
    a.session = session_.get();
    a.filtro = filtroRelatorio_.get();
    a.filtroAv = filtroAv_.get();
    a.filtroAtivo = filtroAtivo_.get();
    a.busca = busca_.get();
    a.cmptAberta = CMPTAberta;
    // The version text is taken from the first status panel, which `aposLogon` filled in.
    a.versao = statusPanel0().toStdString();
    a.codGestor = CodGestor;
    a.defaults.codUF = CodUF;
    a.defaults.codMun = CodMun;
    a.defaults.codGestor = CodGestor;
    return a;
}

// The caller must have a session, because its connection parameters are copied here.
TFoImportaDTS::Binding TFoPrincipal::bindingImportacao() {
    TFoImportaDTS::Binding b;
    // The run works on an attachment of its own to the program's database.
    b.params = session_->connection().params();
    // The archive password is kept as hexadecimal text in the deployment settings and decoded
    // here.
    b.options.archive.password = importdts::passwordFromHex(deployment_.dtsArchivePasswordHex);
    b.options.archive.dbUser = deployment_.adminUser;
    b.options.archive.dbPassword = deployment_.adminPassword;
    b.options.clock = opt_.importClock;
    b.desligaChecagemOcioso = [this] { ac_->setCheckOnIdle(false); };
    // A new log-on: the user is logged off (the program's other windows close, every function
    // is locked) and asked again; the after-log-on steps then run as at start.
    b.novoLogon = [this] { ac_->Logon(true); };
    return b;
}

// The About window is created once and reused. It gets the current `controle_`, which is null
// before the first log-on.
void TFoPrincipal::abreSobre() {
    if (!sobre_) sobre_ = new TFoSobre(deployment_, this);
    sobre_->setControle(controle_.get());
    sobre_->showAbout();
}

// Works only where the database is local; elsewhere it just shows a notice.
void TFoPrincipal::liberarBD() {
    if (!BDLocal) {
        hooks().information(this, QString::fromUtf8("Esta função só pode ser executada\r\nno servidor do banco de dados."),
                            QString::fromUtf8(kAppTitle));
        return;
    }
    // The row itself says whether the lock is held, with or without an open month.
    if (controle_ && controle_->LeBloqueio()) controle_->LiberaBloqueio();
}

// Does nothing before a log-on has set `controle_`.
void TFoPrincipal::gerarReduzida() {
    if (!controle_) return;
    // The module lock "Gerando Reduzida" is held while the window is open and given back
    // when it closes or fails.
    reduzida::ReduzidaLock lock(*controle_);
    if (lock.busy()) {
        hooks().information(this, qs(lock.busyText()), QString::fromUtf8(kAppTitle));
        return;
    }
    // The window comes from the first-level menu children whose command is `GerarReduzida`; if
    // several match, the last one is used.
    MenuEntry e;
    for (const auto& top : shell::mainMenu())
        for (const auto& c : top.children)
            if (c.command == MenuCommand::GerarReduzida) e = c;
    abreJanela(e);
    lock.release();
}

// An accepted close, from "Sair" or the title bar, ends the program through the hooks.
void TFoPrincipal::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (e->isAccepted()) hooks().terminate();
}

} // namespace zav::app
