#pragma once
// The database location dialog of both programs, "Configuração da Base de Dados": reads
// zavdts.ibb when shown, writes it on "OK" and reconnects through the program's main window.
// Leaving it in any other way than a successful "OK" ends the program.
#include "shell/settings.hpp"

#include <QDialog>

#include <filesystem>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace zav::app {

class TFoConfiguracao : public QDialog {
public:
    struct Binding {
        std::filesystem::path settingsFile;        // zavdts.ibb
        shell::DeploymentSettings deployment;
        std::function<bool()> reconnect;           // close, open and activate; answers success
        std::function<void(bool)> setBDLocal;      // the main window's flag
        // The file chooser; by default the Qt one. Answers the chosen file or nothing.
        std::function<QString(const QString& start)> chooseFile;
        // Whether leaving without a successful "OK" ends the program: at start-up, without a
        // database, it does; opened from the menu of a connected program, it only closes.
        // Empty: always.
        std::function<bool()> cancelEndsProgram;
    };
    explicit TFoConfiguracao(Binding binding, QWidget* parent = nullptr);

    // Reads the settings into the controls (also done when shown).
    void loadSettings();

    QRadioButton* localOption() const { return local_; }
    QRadioButton* redeOption() const { return rede_; }
    QRadioButton* serverTypeOption() const { return tipo0_; }
    QLineEdit* edit1() const { return edit1_; }
    QLineEdit* edit2() const { return edit2_; }
    QLineEdit* edit3() const { return edit3_; }
    QLineEdit* edit4() const { return edit4_; }
    QToolButton* speedButton1() const { return speed_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool lastAttemptFailed() const { return failed_; }

    void reject() override;  // Cancel, Esc and the title-bar button

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOption();
    void chooseFile();
    void confirm();

    Binding b_;
    QGroupBox* tipoGroup_;
    QRadioButton* tipo0_;
    QRadioButton* local_;
    QRadioButton* rede_;
    QLineEdit* edit1_;
    QLineEdit* edit2_;
    QLineEdit* edit3_;
    QLineEdit* edit4_;
    QToolButton* speed_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool failed_ = false;
    bool closing_ = false;
};

} // namespace zav::app
