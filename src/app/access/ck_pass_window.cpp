/*
 * Builds the modal "Acesso à Aplicação" dialog and the LogonPrompt that uses it. Each call to ask
 * builds a new dialog on the stack, fills it through prepare and runs it modally. An accepted
 * dialog becomes an Answer; any other result becomes no answer. Refusals are shown as error boxes
 * through the program's hooks, and desktopUserName supplies the name proposed when none is given.
 */
#include "access/ck_pass_window.hpp"

#include "access/texts.hpp"
#include "common/app_hooks.hpp"
#include "common/artwork.hpp"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace zav::app {

namespace t = access::texts;

TFAACCkPass::TFAACCkPass(QWidget* parent) : QDialog(parent) {
    setObjectName("TFAACCkPass");
    setWindowTitle(QString::fromUtf8(t::kAcessoAplicacao));
    setWindowIcon(artwork::appIcon());
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto* picture = new QLabel(this);
    // The logo is drawn at 48 pixels and spans both input rows.
    picture->setPixmap(artwork::logo(48));
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    auto* lu = new QLabel(QString::fromUtf8(t::kUsuarioLabel), this);
    auto* lp = new QLabel(QString::fromUtf8(t::kSenhaLabel), this);
    user_ = new QLineEdit(this);
    user_->setObjectName("edUsuario");
    password_ = new QLineEdit(this);
    password_->setObjectName("edSenha");
    password_->setEchoMode(QLineEdit::Password);
    lu->setBuddy(user_);
    lp->setBuddy(password_);
    grid->addWidget(lu, 0, 1);
    grid->addWidget(user_, 0, 2);
    grid->addWidget(lp, 1, 1);
    grid->addWidget(password_, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName("btnOK");
    cancel_ = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName("btnCancelar");
    // Neither button is auto-default, so Return and Enter are left to keyPressEvent rather than
    // pressing a button.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
    grid->setColumnMinimumWidth(2, 200);
    // Fixed at the layout's preferred size, widened to at least 340 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TFAACCkPass::prepare(const QString& user, bool userLocked) {
    user_->setText(user);
    // A locked name is both read-only and disabled, so it can be neither edited nor focused.
    user_->setReadOnly(userLocked);
    user_->setEnabled(!userLocked);
    password_->clear();
    // Focus goes to the password when the name is locked or already filled, otherwise to the name.
    if (userLocked || !user.isEmpty()) password_->setFocus();
    else user_->setFocus();
}

QString TFAACCkPass::user() const { return user_->text(); }
QString TFAACCkPass::password() const { return password_->text(); }
void TFAACCkPass::clearPassword() { password_->clear(); }

void TFAACCkPass::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter in the user box moves to the password box; in the password box it submits.
        if (user_->hasFocus()) password_->setFocus();
        else accept();
        return;
    }
    // Every other key keeps QDialog's handling, so Escape still cancels.
    QDialog::keyPressEvent(e);
}

// The number of chances left is not used. dialog_ points at the stack dialog only while exec runs.
std::optional<access::LogonPrompt::Answer> QtLogonPrompt::ask(const std::string& user, bool userLocked, int) {
    TFAACCkPass dialog(parent_);
    dialog_ = &dialog;
    QString name = qs(user);
    // An empty name that is not locked is replaced by the desktop user's name.
    if (name.isEmpty() && !userLocked) name = desktopUserName();
    dialog.prepare(name, userLocked);
    const int result = dialog.exec();
    dialog_ = nullptr;
    if (result != QDialog::Accepted) return std::nullopt;
    // The user name is trimmed; the password is passed exactly as typed.
    return Answer{ss(dialog.user().trimmed()), ss(dialog.password())};
}

void QtLogonPrompt::refused(const std::string& message, const std::string& caption) {
    hooks().error(parent_, qs(message), qs(caption));
}

QString desktopUserName() {
    // USER is tried first, then LOGNAME; a variable that is set but empty is skipped, and an empty
    // string is returned when neither gives a name.
    for (const char* v : {"USER", "LOGNAME"})
        if (const char* s = std::getenv(v); s && *s) return QString::fromLocal8Bit(s);
    return {};
}

} // namespace zav::app
