// The database location dialog: the option rule, Enter as Tab, the file it writes and the
// order of "OK".
#include "gui_support.hpp"

#include "shell/configuracao_window.hpp"
#include "shell/location_dialog_rules.hpp"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoConfiguracao;

// Stands in for the program around the dialog: it counts reconnects, records the local flag the
// dialog reports and answers the file chooser with a preset path.
struct Dialog {
    test::ScratchDir dir;
    test::RecordingHooks hooks;
    int reconnects = 0;
    // The value reconnect returns; false makes OK fail with the parameter error.
    bool reconnectAnswer = true;
    // Stays empty until the dialog calls setBDLocal, so ASSERT_TRUE(t.bdLocal) checks that the
    // call happened.
    std::optional<bool> bdLocal;
    // What the "···" button receives from chooseFile and puts in the path field.
    QString chosen;
    std::unique_ptr<TFoConfiguracao> d;

    Dialog() {
        TFoConfiguracao::Binding b;
        // The dialog reads and writes its location file inside the scratch folder.
        b.settingsFile = dir / shell::kLocationFileName;
        b.reconnect = [this] {
            ++reconnects;
            return reconnectAnswer;
        };
        b.setBDLocal = [this](bool local) { bdLocal = local; };
        b.chooseFile = [this](const QString&) { return chosen; };
        d = std::make_unique<TFoConfiguracao>(b);
    }
    std::string file() const {
        QFile f(QString::fromStdString((dir / shell::kLocationFileName).string()));
        if (!f.open(QIODevice::ReadOnly)) return "<none>";
        return f.readAll().toStdString();
    }
};

TEST(LocationDialog, DesignValuesWithoutAFile) {
    Dialog t;
    t.d->show();
    EXPECT_EQ(t.d->windowTitle().toStdString(), "Configuração da Base de Dados");
    EXPECT_TRUE(t.d->localOption()->isChecked());
    EXPECT_TRUE(t.d->serverTypeOption()->isChecked());
    EXPECT_FALSE(t.d->serverTypeOption()->isEnabled());
    EXPECT_EQ(t.d->serverTypeOption()->text().toStdString(), "Firebird 3.0.x");
    EXPECT_EQ(t.d->edit3()->text().toStdString(), "sysdba");
    EXPECT_EQ(t.d->edit4()->text().toStdString(), "quillbarn");
    EXPECT_EQ(t.d->edit4()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(t.d->speedButton1()->text().toStdString(), "···");
    EXPECT_EQ(t.d->edit2()->toolTip().toStdString(), "Clique no botao ao lado para indicar o caminho");
    t.d->hide();
}

// Rede enables the server and makes the path editable; going back to local clears the server text
// and makes the path read-only again.
TEST(LocationDialog, OptionRuleEnablesTheServerOnlyForRede) {
    Dialog t;
    t.d->show();
    t.d->redeOption()->setChecked(true);
    EXPECT_TRUE(t.d->edit1()->isEnabled());
    EXPECT_TRUE(t.d->edit2()->isEnabled());
    EXPECT_FALSE(t.d->edit2()->isReadOnly());
    t.d->edit1()->setText("servidor");
    t.d->localOption()->setChecked(true);
    EXPECT_FALSE(t.d->edit1()->isEnabled());
    EXPECT_EQ(t.d->edit1()->text().toStdString(), "");
    EXPECT_FALSE(t.d->edit2()->isEnabled());
    EXPECT_TRUE(t.d->edit2()->isReadOnly());
    t.d->hide();
}

// The file holds CRLF lines for server, path, user, password and type; an empty first line means
// local, and a fifth line that is missing or unreadable still leaves the single server type
// checked.
TEST(LocationDialog, ReadsTheFileItWasGiven) {
    const struct {
        const char* content;
        bool rede;
        const char* server;
        const char* path;
    } cases[] = {
        {"\r\n/dados/bddts.fdb\r\nsysdba\r\nx\r\n0\r\n", false, "", "/dados/bddts.fdb"},
        {"srv\r\n/d/BDDTS.FDB\r\nu\r\np\r\nabc\r\n", true, "srv", "/d/BDDTS.FDB"},
        {"srv\r\n/d/BDDTS.FDB\r\nu\r\np\r\n", true, "srv", "/d/BDDTS.FDB"},  // no fifth line: type 0
    };
    for (const auto& c : cases) {
        Dialog t;
        QFile f(QString::fromStdString((t.dir / shell::kLocationFileName).string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        t.d->show();
        EXPECT_EQ(t.d->redeOption()->isChecked(), c.rede) << c.content;
        EXPECT_EQ(t.d->edit1()->text().toStdString(), c.server);
        EXPECT_EQ(t.d->edit2()->text().toStdString(), c.path);
        EXPECT_TRUE(t.d->serverTypeOption()->isChecked());
        ASSERT_TRUE(t.bdLocal);
        // Loading the file reports the local flag at once, as the opposite of rede.
        EXPECT_EQ(*t.bdLocal, !c.rede);
        t.d->hide();
    }
}

// Each case checks the written file, the reconnect count, the messages shown, and whether the
// dialog stays open.
TEST(LocationDialog, OkWritesTheFileThenChecksThePathThenReconnects) {
    struct Case {
        bool rede;
        std::string path;
        bool reconnectWorks;
        std::string file;
        int reconnects;
        std::vector<std::string> messages;
        bool stays;
    };
    const std::string erro = "Erro nos Parâmetros.\n\nVerifique:\n * Se o Firebird 3.0 está instalado.\n"
                             " * Se tem INTERBASE ativo. Neste caso desative.\n"
                             " * Se o caminho para o banco de dados esta correto.\n"
                             " * Se o usuário e a senha de acesso ao FireBird estão corretos. \n";
    // The third case shows the file is written before the path check, which refuses a file not
    // named BDDTS.FDB without reconnecting; the fourth reaches reconnect, which fails.
    const Case cases[] = {
        {false, "C:\\BDDTS\\bddts.fdb", true, "\r\nC:\\BDDTS\\bddts.fdb\r\nsysdba\r\nquillbarn\r\n0\r\n", 1, {}, false},
        {true, "/srv/BdDts.fdb", true, "S\r\n/srv/BdDts.fdb\r\nsysdba\r\nquillbarn\r\n0\r\n", 1, {}, false},
        {false, "C:\\BASES\\consolidado.fdb", true, "\r\nC:\\BASES\\consolidado.fdb\r\nsysdba\r\nquillbarn\r\n0\r\n", 0,
         {" BDDTS.FDB nao encontrado! "}, true},
        {false, "/x/bddts.fdb", false, "\r\n/x/bddts.fdb\r\nsysdba\r\nquillbarn\r\n0\r\n", 1, {erro}, true},
    };
    for (const auto& c : cases) {
        Dialog t;
        t.reconnectAnswer = c.reconnectWorks;
        bool finished = false;
        QObject::connect(t.d.get(), &QDialog::finished, [&] { finished = true; });
        t.d->show();
        // A rede path is typed by hand, while a local path can only come through the "···" button
        // and chooseFile.
        if (c.rede) {
            t.d->redeOption()->setChecked(true);
            t.d->edit1()->setText("S");
            t.d->edit2()->setText(QString::fromStdString(c.path));
        } else {
            t.chosen = QString::fromStdString(c.path);
            t.d->speedButton1()->click();
        }
        t.d->okButton()->click();
        EXPECT_EQ(t.file(), c.file) << c.path;
        EXPECT_EQ(t.reconnects, c.reconnects) << c.path;
        EXPECT_EQ(t.hooks.texts(), c.messages) << c.path;
        EXPECT_EQ(t.d->isVisible(), c.stays) << c.path;
        // finished is emitted only when OK succeeds and the dialog closes.
        EXPECT_EQ(finished, !c.stays);
        // A failing OK keeps the dialog open and never ends the program.
        EXPECT_EQ(t.hooks.terminated, 0);
        ASSERT_TRUE(t.bdLocal);
        EXPECT_EQ(*t.bdLocal, !c.rede);
        t.d->hide();
    }
}

// Cancel, Esc and the close button each end the program exactly once.
TEST(LocationDialog, CancelEscAndClosingEndTheProgram) {
    for (int way = 0; way < 3; ++way) {
        Dialog t;
        t.d->show();
        if (way == 0) t.d->cancelButton()->click();
        if (way == 1) QTest::keyClick(t.d.get(), Qt::Key_Escape);
        if (way == 2) t.d->close();
        EXPECT_EQ(t.hooks.terminated, 1) << way;
        EXPECT_FALSE(t.d->isVisible()) << way;
    }
}

TEST(LocationDialog, EnterMovesToTheNextControlAndDoesNotConfirm) {
    Dialog t;
    t.d->show();
    t.d->activateWindow();
    t.d->edit3()->setFocus();
    // Enter only moves focus to edit4; it neither writes the file nor reconnects.
    QTest::keyClick(t.d->edit3(), Qt::Key_Return);
    EXPECT_EQ(t.reconnects, 0);
    EXPECT_TRUE(t.d->isVisible());
    EXPECT_EQ(t.file(), "<none>");
    EXPECT_EQ(t.d->focusWidget(), t.d->edit4());
    t.d->hide();
}

} // namespace
