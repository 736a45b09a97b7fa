#pragma once
// The password dialog of access control, "Acesso à Aplicação", and the log-on prompt that
// shows it for every chance the log-on gives.
#include "access/access_control.hpp"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zav::app {

class TFAACCkPass : public QDialog {
public:
    explicit TFAACCkPass(QWidget* parent = nullptr);

    // user: the name shown; locked for a password check of the logged-on user.
    void prepare(const QString& user, bool userLocked);
    QString user() const;
    QString password() const;
    void clearPassword();
    QLineEdit* userBox() const { return user_; }
    QLineEdit* passwordBox() const { return password_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Shows TFAACCkPass for each chance; refusals as error boxes.
class QtLogonPrompt : public access::LogonPrompt {
public:
    explicit QtLogonPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<Answer> ask(const std::string& user, bool userLocked, int chancesLeft) override;
    void refused(const std::string& message, const std::string& caption) override;
    // The dialog while it is shown (for the link between programs and the tests).
    TFAACCkPass* dialog() const { return dialog_; }

private:
    QWidget* parent_;
    TFAACCkPass* dialog_ = nullptr;
};

// The name of the person logged in to the desktop, shown when no user logged on before.
QString desktopUserName();

} // namespace zav::app
