// The panel window's "Alertas" page on six months with planted audit cases: shown, it works the
// alerts of the report windows' month out and lists them; the admissions of the alert chosen
// follow it; Enter, a double click and "Espelho da AIH" print the mirror of the admission chosen
// (the real report, caught before its preview); "Atualizar" with another K changes the list.
#include "gui_support.hpp"

#include "painel/alertas_page.hpp"
#include "painel/painel_window.hpp"
#include "support/alertas_fixture.hpp"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zav;
namespace fx = zav::test::alertas;

class AlertasPage : public ::testing::Test {
protected:
    test::ScratchDir dir;
    std::string file = test::copyFullDatabase(dir.path());
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = file;
        return p;
    }
    db::Session s{params()};
    void SetUp() override { fx::planta(s); }

    static void espera(app::AlertasPage* p) {
        QElapsedTimer t;
        t.start();
        while (p->calculando() && t.elapsed() < 60000) QTest::qWait(20);
        ASSERT_FALSE(p->calculando());
    }
    static int linhaDoAih(QTableWidget* t, const std::string& numero) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 4)->text().toStdString() == numero) return r;
        return -1;
    }
};

TEST_F(AlertasPage, ListsThePlantedAlertsAndOpensTheMirror) {
    test::RecordingHooks hooks;
    reports::Selection sel;
    sel.cmpt = fx::kMes;
    app::TFoPainel w(s, sel);
    ASSERT_EQ(w.abas()->count(), 3);
    EXPECT_EQ(w.abas()->tabText(2), QStringLiteral("&Alertas"));
    app::AlertasPage* p = w.alertas();
    std::vector<reports::PreparedReport> espelhos;
    p->mostraPreview = [&](const reports::PreparedReport& r) { espelhos.push_back(r); };
    w.show();
    w.abas()->setCurrentWidget(p);
    espera(p);
    ASSERT_TRUE(p->resultado());
    EXPECT_EQ(p->competencia()->currentText(), QStringLiteral("06/2012"));
    EXPECT_TRUE(hooks.shown.empty());

    QTableWidget* alertas = p->tabelaAlertas();
    ASSERT_EQ(alertas->rowCount(), static_cast<int>(fx::esperados().size()));
    EXPECT_NE(p->situacao()->text().toStdString().find("06/2012 - Todos os gestores: 11 alertas"), std::string::npos)
        << p->situacao()->text().toStdString();
    // The long stay, by its row: its one admission below it.
    int longa = -1;
    for (int r = 0; r < alertas->rowCount(); ++r)
        if (alertas->item(r, 1)->text() == QString::fromUtf8("Permanência longa")) longa = r;
    ASSERT_GE(longa, 0);
    EXPECT_EQ(alertas->item(longa, 2)->text(), QString::fromUtf8("M355030000 / 2000003 - HOSPITAL MUNICIPAL TRÊS"));
    alertas->setCurrentCell(longa, 1);
    QTableWidget* internacoes = p->tabelaInternacoes();
    ASSERT_EQ(internacoes->rowCount(), 1);
    EXPECT_EQ(internacoes->item(0, 4)->text().toStdString(), fx::aih("01001"));
    EXPECT_EQ(internacoes->item(0, 5)->text(), QStringLiteral("M.S.S."));
    EXPECT_EQ(internacoes->item(0, 6)->text(), QStringLiteral("01/06/2012"));
    EXPECT_EQ(internacoes->item(0, 7)->text(), QStringLiteral("14/06/2012"));
    EXPECT_TRUE(p->botaoEspelho()->isEnabled());

    // Enter on the admission: the mirror of that AIH of that manager's month.
    internacoes->setFocus();
    QTest::keyClick(internacoes, Qt::Key_Return);
    ASSERT_EQ(espelhos.size(), 1u);
    auto textos = espelhos[0].allTexts();
    auto tem = [&](const std::vector<std::string>& ts, const std::string& t) {
        return std::any_of(ts.begin(), ts.end(), [&](const std::string& x) { return x.find(t) != std::string::npos; });
    };
    EXPECT_TRUE(tem(textos, fx::aih("01001").substr(0, 12) + "-" + fx::aih("01001").substr(12))) << textos.size();
    EXPECT_EQ(espelhos[0].pages.size(), 1u);

    // The overlap across months: the admission of 201205 opens from its own month, by double
    // click and by the button.
    int doc = -1;
    for (int r = 0; r < alertas->rowCount(); ++r)
        if (alertas->item(r, 3)->text().contains(QStringLiteral("documento e nascimento"))) doc = r;
    ASSERT_GE(doc, 0);
    alertas->setCurrentCell(doc, 1);
    const int anterior = linhaDoAih(internacoes, fx::aih("00401"));
    ASSERT_GE(anterior, 0);
    EXPECT_EQ(internacoes->item(anterior, 0)->text(), QStringLiteral("05/2012"));
    internacoes->setCurrentCell(anterior, 4);
    emit internacoes->cellDoubleClicked(anterior, 4);
    ASSERT_EQ(espelhos.size(), 2u);
    textos = espelhos[1].allTexts();
    EXPECT_TRUE(tem(textos, fx::aih("00401").substr(0, 12) + "-" + fx::aih("00401").substr(12)));
    EXPECT_TRUE(tem(textos, "05/2012"));
    QTest::mouseClick(p->botaoEspelho(), Qt::LeftButton);
    EXPECT_EQ(espelhos.size(), 3u);
    EXPECT_TRUE(hooks.shown.empty()) << hooks.shown.front().text;

    // A larger K: the long stay is gone.
    p->k()->setValue(3.5);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnAtualizar")), Qt::LeftButton);
    espera(p);
    EXPECT_EQ(alertas->rowCount(), static_cast<int>(fx::esperados().size()) - 1);

    if (const char* shots = std::getenv("ZAVDTS_SCREENSHOTS")) {
        p->k()->setValue(3);
        p->atualiza();
        espera(p);
        alertas->setCurrentCell(doc, 1);
        w.resize(1200, 760);
        ASSERT_TRUE(w.grab().save(QString::fromLocal8Bit(shots) + "/alertas.png"));
    }
}

} // namespace
