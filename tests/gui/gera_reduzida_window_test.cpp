// "Gerar Reduzida" offscreen: the lists of the filter's variant, the generation on its worker
// thread with the log, the replace question and the files written.
#include "gui_support.hpp"

#include "reduzida/gera_reduzida_window.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace zav;

TEST(GeraReduzidaWindow, GeneratesOnItsThreadAndAsksBeforeReplacing) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(dir.path());
    db::Session s(p);
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('M355030000', 'SMS SAO PAULO')");
    s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_IDENT, AH_SITUACAO, "
           "AH_DT_INTERNACAO, AH_DT_SAIDA, AH_PACIENTE_DT_NASCIMENTO, AH_NO_ARQ_REMESSA) values ('M355030000', 1, "
           "'201201', '3512000000011', '2077485', '1', '0', '20120110', '20120115', '19800101', 'R')");
    s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_PROCEDIMENTO, "
           "PA_PROCEDIMENTO_QTD, PA_VALOR, PA_IND_TIPO_VALOR, PA_NO_ARQ_REMESSA) values ('M355030000', 1, 1, "
           "'201201', '3512000000011', '0303140151', 1, 250.5, '1', 'R')");

    test::RecordingHooks hooks;
    app::TFoGeraReduzida w(s);
    w.show();
    // No "all" row in this window's manager list; the concluded month is offered.
    ASSERT_EQ(w.gestores()->rowCount(), 1);
    EXPECT_EQ(w.gestores()->item(0, 0)->text().toStdString(), "M355030000");
    ASSERT_EQ(w.competencias()->count(), 1);
    EXPECT_EQ(w.competencias()->currentText().toStdString(), "201201");

    const QString folder = QString::fromStdString(dir.path().string());
    w.arquivo()->setText(folder + "/REDUZIDAanoMes.DBF");
    // Files of an earlier generation of this manager and month: the question names them.
    const auto reduzidaFile = dir / "REDUZIDA_M355030000_201201.DBF", spFile = dir / "SP_M355030000_201201.DBF";
    std::ofstream(reduzidaFile.string()) << "old";
    std::ofstream(spFile.string()) << "old";
    w.gerarSP()->setChecked(true);
    QStringList asked;
    w.pergunta = [&](const QString& q) {
        asked << q;
        return false;  // No: nothing happens
    };
    w.gerar();
    EXPECT_FALSE(w.gerando());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toStdString(), "O arquivo \"" + reduzidaFile.string() + "\" já existe. Deseja substituí-lo?");
    EXPECT_EQ(std::filesystem::file_size(reduzidaFile), 3u);

    // Yes to the first, no to the second: still nothing is written.
    asked.clear();
    w.pergunta = [&](const QString& q) {
        asked << q;
        return asked.size() == 1;
    };
    w.gerar();
    EXPECT_FALSE(w.gerando());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].toStdString(), "O arquivo \"" + spFile.string() + "\" já existe. Deseja substituí-lo?");
    EXPECT_EQ(std::filesystem::file_size(spFile), 3u);

    w.pergunta = [](const QString&) { return true; };
    w.gerar();
    EXPECT_FALSE(w.botaoGerar()->isEnabled());
    EXPECT_FALSE(w.botaoSair()->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return !w.gerando(); }));
    QTest::qWait(50);
    EXPECT_TRUE(hooks.shown.empty()) << (hooks.shown.empty() ? "" : hooks.shown[0].text);
    EXPECT_TRUE(w.botaoSair()->isEnabled());
    EXPECT_FALSE(w.botaoGerar()->isEnabled());
    EXPECT_GT(std::filesystem::file_size(reduzidaFile), 3u);
    EXPECT_GT(std::filesystem::file_size(spFile), 3u);
    const QString log = w.historico()->toPlainText();
    EXPECT_TRUE(log.contains("Iniciando geração do arquivo Reduzida")) << log.toStdString();
    EXPECT_TRUE(log.contains("Total de gravados : 1")) << log.toStdString();
    EXPECT_TRUE(log.contains("Finalizado!")) << log.toStdString();
    // The log shows the lines as they are: the blanks after the time, no markup.
    EXPECT_FALSE(log.contains("&nbsp;")) << log.toStdString();
    EXPECT_FALSE(log.contains("<")) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("\\d\\d:\\d\\d  Total de gravados : 1"))) << log.toStdString();

    if (const QString shots = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS")); !shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_TRUE(w.grab().save(shots + "/gera_reduzida.png"));
    }
}

} // namespace
