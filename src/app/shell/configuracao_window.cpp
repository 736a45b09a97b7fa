/*
 * Builds the database location dialog and carries its settings between the controls and the
 * settings file. The Local and Rede options drive applyOption, which enables or clears the server
 * and path fields; the path is picked with the "···" button. Each showing reloads the file into
 * the controls. "OK" writes the file, passes the local flag on, checks the path and reconnects,
 * staying open on any failure. Enter moves the focus between line edits instead of pressing a
 * button, and rejecting ends the program unless cancelEndsProgram answers false.
 */
#include "shell/configuracao_window.hpp"

#include "common/app_hooks.hpp"
#include "common/artwork.hpp"
#include "shell/location_dialog_rules.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace zav::app {

TFoConfiguracao::TFoConfiguracao(Binding binding, QWidget* parent) : QDialog(parent), b_(std::move(binding)) {
    setObjectName("TFoConfiguracao");
    setWindowTitle(QString::fromUtf8(shell::kCaptionConfiguracao));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowIcon(artwork::appIcon());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    tipoGroup_ = new QGroupBox(QStringLiteral(" Tipo do Gerenciador do Banco de Dados "), this);
    tipoGroup_->setObjectName("Tipo_Servidor_RadioGroup");
    auto* tl = new QHBoxLayout(tipoGroup_);
    // The only server type: checked, in a disabled group, so it shows but never changes.
    tipo0_ = new QRadioButton(qs(shell::opcaoTipoServidor(b_.deployment)), tipoGroup_);
    tipo0_->setChecked(true);
    tl->addWidget(tipo0_);
    tl->addStretch();
    tipoGroup_->setEnabled(false);
    layout->addWidget(tipoGroup_);

    auto* opcoes = new QGroupBox(QStringLiteral("Opções"), this);
    opcoes->setObjectName("RadioGroup");
    auto* ol = new QHBoxLayout(opcoes);
    local_ = new QRadioButton(QStringLiteral("Local"), opcoes);
    rede_ = new QRadioButton(QStringLiteral("Rede"), opcoes);
    local_->setChecked(true);
    ol->addWidget(local_, 1);
    ol->addWidget(rede_, 1);
    layout->addWidget(opcoes);
    // Only local_ is connected. The two options are exclusive, so every switch toggles local_ and
    // reruns applyOption.
    connect(local_, &QRadioButton::toggled, this, [this] { applyOption(); });

    auto* form = new QFormLayout;
    edit1_ = new QLineEdit(this);
    edit1_->setObjectName("Edit1");
    edit1_->setEnabled(false);
    form->addRow(QStringLiteral("Servidor:"), edit1_);
    edit2_ = new QLineEdit(this);
    edit2_->setObjectName("Edit2");
    edit2_->setReadOnly(true);
    edit2_->setToolTip(QStringLiteral("Clique no botao ao lado para indicar o caminho"));
    edit2_->setFocusPolicy(Qt::ClickFocus);  // skipped by Tab
    speed_ = new QToolButton(this);
    speed_->setObjectName("SpeedButton1");
    speed_->setText(QString::fromUtf8("\u00B7\u00B7\u00B7"));
    speed_->setFocusPolicy(Qt::NoFocus);
    connect(speed_, &QToolButton::clicked, this, [this] { chooseFile(); });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edit2_, 1);
    pathRow->addWidget(speed_);
    form->addRow(QStringLiteral("Caminho e Base de Dados:"), pathRow);
    edit3_ = new QLineEdit(QStringLiteral("sysdba"), this);
    edit3_->setObjectName("Edit3");
    form->addRow(QString::fromUtf8("Usuário:"), edit3_);
    edit4_ = new QLineEdit(qs(b_.deployment.adminPassword), this);
    edit4_->setObjectName("Edit4");
    edit4_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha:"), edit4_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("BitBtn1");
    ok_->setToolTip(QString::fromUtf8("Botão OK"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName("BitBtn2");
    // No button is default or auto-default, so Enter never presses OK. Together with the key
    // handling below, Enter only moves the focus.
    for (auto* b : {ok_, cancel_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    // Enter as Tab: key preview over every control.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    resize(460, sizeHint().height());
    applyOption();
}

// When the file yields nothing, the controls keep what they show, but applyOption and the reset of
// failed_ still run. The server text is set before the option, so the applyOption that the toggle
// runs sees it.
void TFoConfiguracao::loadSettings() {
    const auto s = shell::readLocationSettings(b_.settingsFile);
    if (s) {
        edit1_->setText(qs(s->server));
        if (!s->server.empty()) rede_->setChecked(true);
        else local_->setChecked(true);
        // The main window's local flag is true exactly when the stored server is empty.
        if (b_.setBDLocal) b_.setBDLocal(s->server.empty());
        edit2_->setText(qs(s->path));
        edit3_->setText(qs(s->user));
        edit4_->setText(qs(s->password));
        tipo0_->setChecked(true);  // the only server type there is; any fifth line chooses it
    }
    // Run again because checking an option that is already checked emits no toggle.
    applyOption();
    failed_ = false;
}

void TFoConfiguracao::showEvent(QShowEvent* e) {
    loadSettings();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TFoConfiguracao::applyOption() {
    // controlesParaOpcao decides the four field states from the Rede choice. The server is cleared
    // before it is disabled, so a disabled server field is left empty when asked.
    const auto c = shell::controlesParaOpcao(rede_->isChecked());
    if (c.clearServer) edit1_->clear();
    edit1_->setEnabled(c.serverEnabled);
    edit2_->setEnabled(c.pathEnabled);
    edit2_->setReadOnly(c.pathReadOnly);
}

void TFoConfiguracao::chooseFile() {
    const QString start = edit2_->text();
    QString chosen;
    // The binding's chooser replaces the Qt dialog; an empty answer from either leaves the path
    // unchanged.
    if (b_.chooseFile) {
        chosen = b_.chooseFile(start);
    } else {
        QFileDialog dialog(this, QString::fromUtf8("Localização"), start);
        dialog.setNameFilter(QStringLiteral("Base de Dados (*.FDB *.fdb)"));
        dialog.setDefaultSuffix(QStringLiteral("gdb"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!start.isEmpty()) dialog.selectFile(start);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().first();
    }
    if (!chosen.isEmpty()) edit2_->setText(chosen);
}

// Each failing step returns with the dialog still open. The file is written first, then the local
// flag is passed on, then the path is checked for BDDTS. A path without BDDTS stops before
// reconnect, with the file already written.
void TFoConfiguracao::confirm() {
    failed_ = false;
    const bool rede = rede_->isChecked();
    const auto settings =
        shell::settingsFromDialog(rede, ss(edit1_->text()), ss(edit2_->text()), ss(edit3_->text()), ss(edit4_->text()), 0);
    try {
        shell::writeLocationSettings(b_.settingsFile, settings);
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    if (b_.setBDLocal) b_.setBDLocal(!rede);
    if (!shell::caminhoContemBddts(settings.path)) {
        hooks().information(this, QString::fromUtf8(shell::kMsgBddtsNaoEncontrado), QString::fromUtf8(kAppTitle));
        return;
    }
    // An empty reconnect counts as a failure.
    const bool ok = b_.reconnect && b_.reconnect();
    if (!ok) {
        failed_ = true;
        hooks().error(this, qs(shell::mensagemErroParametros(b_.deployment)), QString::fromUtf8(kAppTitle));
        return;  // the dialog stays for another try
    }
    closing_ = true;
    accept();
    closing_ = false;
}

void TFoConfiguracao::reject() {
    // Leaving without a successful "OK" ends a program that has no database to work on.
    if (!b_.cancelEndsProgram || b_.cancelEndsProgram()) hooks().terminate();
    QDialog::reject();
}

void TFoConfiguracao::keyPressEvent(QKeyEvent* e) {
    // Return and Enter reaching the dialog itself are dropped.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;  // swallowed
    QDialog::keyPressEvent(e);
}

bool TFoConfiguracao::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The filter consumes Enter on every watched control. In a line edit it moves the
            // focus to the next control; elsewhere it does nothing.
            if (qobject_cast<QLineEdit*>(watched)) focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zav::app
