/*
 * Builds a fixed-size, frameless, always-on-top About window and keeps its two version labels
 * current. The constructor lays out the picture and titles, the version grid, the credits and
 * three contact rows, then calls refresh. Refresh runs again on every show and whenever the mouse
 * enters the credits text, so a control object set after construction shows up without rebuilding
 * the window. Esc closes it, and so does losing activation while visible.
 */
#include "shell/sobre_window.hpp"

#include "common/app_hooks.hpp"
#include "common/artwork.hpp"
#include "release/ladder.hpp"
#include "shell/controle.hpp"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace zav::app {

namespace {
constexpr int kWidth = 371;
constexpr int kHeight = 429;
} // namespace

// With no title bar there is no close button, so Esc and deactivation are the only ways this
// widget closes itself.
TFoSobre::TFoSobre(const shell::DeploymentSettings& deployment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TFoSobre");
    setWindowTitle(QStringLiteral("Sobre o ZAVDTS"));
    setFixedSize(kWidth, kHeight);
    // Zero margins let the sunken panel fill the whole window, so its border is the window's edge.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    // Without auto-fill the palette's Window colour would not be painted behind the panel.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xEE, 0xFE, 0xFF));
    panel->setPalette(pal);
    outer->addWidget(panel);

    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(18, 18, 18, 14);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(panel);
    picture->setPixmap(artwork::logo(72));
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* t1 = new QLabel(QString::fromUtf8("Sistema de Consolidação de DTS no"), panel);
    auto* t2 = new QLabel(QStringLiteral("Gestor Estadual"), panel);
    QFont big = t1->font();
    big.setBold(true);
    big.setPixelSize(12);
    t1->setFont(big);
    t1->setWordWrap(true);
    t2->setFont(big);
    auto* name = new QLabel(QStringLiteral("ZAVDTS"), panel);
    QFont huge = big;
    huge.setPixelSize(26);
    name->setFont(huge);
    name->setStyleSheet("color: #C01010");
    titles->addWidget(t1);
    titles->addWidget(t2);
    titles->addWidget(name);
    head->addLayout(titles, 1);
    v->addLayout(head);
    v->addSpacing(12);

    auto* versions = new QLabel(QString::fromUtf8("Versões:"), panel);
    QFont bold = versions->font();
    bold.setBold(true);
    versions->setFont(bold);
    v->addWidget(versions);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("ZAVDTS.exe"), panel), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("BDDTS.FDB"), panel), 1, 0);
    // The asterisks are placeholders that the refresh at the end of the constructor replaces
    // before the window is first shown.
    lblVerZAVD_ = new QLabel(QStringLiteral("*"), panel);
    lblVerZAVD_->setObjectName("lblVerZAVD");
    lblVerBDZAV_ = new QLabel(QStringLiteral("*"), panel);
    lblVerBDZAV_->setObjectName("lblVerBDZAV");
    // A shared minimum width keeps the version column from shifting when a version text changes
    // length.
    for (QLabel* l : {lblVerZAVD_, lblVerBDZAV_}) {
        l->setFont(bold);
        l->setMinimumWidth(120);
    }
    grid->addWidget(lblVerZAVD_, 0, 1);
    grid->addWidget(lblVerBDZAV_, 1, 1);
    // Stretching the empty third column keeps the names and versions packed to the left.
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    v->addSpacing(12);

    credits_ = new QLabel(QString::fromUtf8("Consolidação dos arquivos DTS das unidades hospitalares: relatórios "
                                            "de produção, críticas e geração da REDUZIDA. Desenvolvido pela equipe "
                                            "de sistemas do gestor estadual."),
                          panel);
    credits_->setObjectName("lblCreditos");
    credits_->setWordWrap(true);
    // The filter lets eventFilter see the mouse entering the credits, which triggers a refresh.
    credits_->installEventFilter(this);
    v->addWidget(credits_);
    v->addSpacing(12);

    // An empty site falls back to a generic phrase, which then appears in both the Forum and the
    // Atendimento rows.
    const QString site = deployment.site.empty() ? QString::fromUtf8("o site do sistema") : qs(deployment.site);
    auto* contacts = new QGridLayout;
    const char* heads[3] = {"Forum:", "Atendimento:", "Suporte :"};
    const QString texts[3] = {site, QString::fromUtf8("pelo formulário de contato em ") + site,
                              QString::fromUtf8("a equipe de informática do seu gestor")};
    // heads and texts are parallel arrays; index i pairs a bold heading with its text on grid row
    // i.
    for (int i = 0; i < 3; ++i) {
        auto* h = new QLabel(QString::fromUtf8(heads[i]), panel);
        h->setFont(bold);
        auto* t = new QLabel(texts[i], panel);
        t->setWordWrap(true);
        // Selectable text lets the user copy the site address.
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contacts->addWidget(h, i, 0, Qt::AlignTop);
        contacts->addWidget(t, i, 1);
    }
    contacts->setColumnStretch(1, 1);
    v->addLayout(contacts);
    v->addStretch();
    auto* hint = new QLabel(QStringLiteral("Esc fecha esta janela"), panel);
    hint->setStyleSheet("color: #707070");
    v->addWidget(hint, 0, Qt::AlignRight);
    refresh();
}

// Both getters answer whatever the label shows, so they reflect the last refresh rather than
// reading the control object again.
QString TFoSobre::versaoPrograma() const { return lblVerZAVD_->text(); }
QString TFoSobre::versaoBanco() const { return lblVerBDZAV_->text(); }

void TFoSobre::refresh() {
    // The program version is formatted with the Beta value; the database version is formatted with
    // 0 in its place.
    if (controle_) {
        lblVerZAVD_->setText(qs(shell::TextoVersao(controle_->VersaoProgramaBD, controle_->Beta)));
        lblVerBDZAV_->setText(qs(shell::TextoVersao(controle_->VersaoBDBD, 0)));
    } else {
        lblVerZAVD_->setText(QString::number(release::kVersaoPrograma));
        lblVerBDZAV_->setText(QString::number(release::kVersaoBanco));
    }
    // With no primary screen the window keeps its position. Example: a 1920x1080 screen at 0,0
    // gives x = (1920 - 371) / 2 = 774 and y = (1080 - 429) / 2 = 325.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect d = screen->geometry();
        move(d.left() + (d.width() - width()) / 2, d.top() + (d.height() - kHeight) / 2);
    }
}

// Raising and activating matter when the window is already open, because it closes as soon as it
// loses activation.
void TFoSobre::showAbout() {
    show();
    raise();
    activateWindow();
}

void TFoSobre::showEvent(QShowEvent* e) {
    refresh();
    QWidget::showEvent(e);
}

void TFoSobre::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TFoSobre::event(QEvent* e) {
    // The visibility check keeps the close from running for a window that is already hidden.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) close();
    return QWidget::event(e);
}

bool TFoSobre::eventFilter(QObject* watched, QEvent* event) {
    // Passing the event on to the base class means the filter observes the Enter event without
    // consuming it.
    if (watched == credits_ && event->type() == QEvent::Enter) refresh();
    return QWidget::eventFilter(watched, event);
}

} // namespace zav::app
