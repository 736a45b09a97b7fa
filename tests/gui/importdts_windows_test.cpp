// The import, removal and processed-months windows offscreen on real databases and generated
// archives: the import through the main window with its lines and the new log-on, a cancel
// that leaves nothing of the archive in hand, a failing archive, the removal of one archive,
// the months newest first; and their pictures.
#include "gui_support.hpp"

#include "db/import_fixture.hpp"

#include "access/access_control_ui.hpp"
#include "common/aguardar.hpp"
#include "importdts/consulta_param_window.hpp"
#include "importdts/exclui_dts_window.hpp"
#include "importdts/importa_dts_window.hpp"
#include "importdts/removal.hpp"
#include "shell/config_module.hpp"
#include "shell/principal_window.hpp"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace zav;
namespace fs = std::filesystem;
using app::TFoImportaDTS;

// A fixed time for the window's clock, so every memo line starts with "12:00:00 - " and the
// expected lines can be written out in full.
const char* const kClock = "12:00:00";

// Splits the memo's text at newlines and drops empty pieces, so a trailing newline or a blank line
// does not show up in the comparison.
std::vector<std::string> memoLines(const QString& text) {
    std::vector<std::string> out;
    for (const QString& l : text.split('\n', Qt::SkipEmptyParts)) out.push_back(l.toStdString());
    return out;
}

// Runs a one-value query on a session of its own and returns the first column of the first row, or
// -1 when no row comes back, so an empty result differs from a count of 0.
std::int64_t count(const db::ConnectParams& p, const std::string& sql, const db::Params& params = {}) {
    db::Session s(p);
    auto rs = s.query(sql, params);
    const std::int64_t n = rs.next() ? rs.integer(0) : -1;
    rs.close();
    s.commit();
    return n;
}

// Rows of one remessa in the history tables, all together.
std::int64_t remessaRows(const db::ConnectParams& p, const std::string& remessa) {
    // Sums over the tables in the order importdts::importCleanupOrder gives, counting rows whose
    // remessa column equals the archive name; 0 means nothing of that archive is left in any of
    // those tables.
    std::int64_t n = 0;
    for (const auto& [table, column] : importdts::importCleanupOrder())
        n += count(p, std::string("select count(*) from ") + table + " where " + column + " = :pN", {{"pN", remessa}});
    return n;
}

// A window bound to a database of its own, with a fixed clock and a private extraction folder.
struct Bench {
    // Must stay declared before database: members are built in declaration order, and database
    // copies into dir.path().
    test::ScratchDir dir;
    std::string database = test::copyFullDatabase(dir.path());
    // The hooks register themselves on construction and unregister on destruction, so the window's
    // message boxes are recorded for the bench's whole life.
    test::RecordingHooks hooks;

    Bench() {
        // "in" holds the generated archives; "tmp" is the extraction root that binding() hands to
        // the window.
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "tmp");
    }
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = database;
        return p;
    }
    // The window's settings: the bench's database, the archive password from the default
    // deployment settings' hex field, the private tmp folder and the fixed clock.
    TFoImportaDTS::Binding binding() const {
        TFoImportaDTS::Binding b;
        b.params = params();
        b.options.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
        b.options.archive.tempRoot = dir / "tmp";
        b.options.clock = [] { return std::string(kClock); };
        return b;
    }
    // Writes an archive generated from the options under "in" and returns its path.
    fs::path archive(const dtsgen::DtsOptions& o) { return test::dtsArchive(dir / "in", o); }
    // Chooses the archives through the window's "..." button.
    static void choose(TFoImportaDTS& w, const std::vector<fs::path>& files) {
        // Replaces the file dialog with a lambda that returns the given list, then clicks the
        // button, so the window takes the files the same way it would from the dialog.
        QStringList list;
        for (const auto& f : files) list << QString::fromStdString(f.string());
        w.escolheArquivos = [list] { return list; };
        w.botaoArquivos()->click();
    }
};

// An archive large enough that its rows take a while to copy.
dtsgen::DtsOptions largerDts() {
    // 4000 admissions of 6 lines each, so the copy lasts long enough for a test to catch it in the
    // middle of the archive and cancel.
    auto o = test::smallDts("201202", 'E', 7);
    o.admissions = 4000;
    o.linesPerAdmission = 6;
    return o;
}

// The import is opened from the main window's menu item as a modal window; the test acts inside
// that window through onModal.
TEST(ImportaDTSWindow, ImportsTwoArchivesFromTheMainWindowThenLogsOnAgain) {
    test::Installation inst;
    fs::create_directories(inst.dir / "in");
    const fs::path a = test::dtsArchive(inst.dir / "in", test::smallDts("201202", 'M', 1));
    const fs::path b = test::dtsArchive(inst.dir / "in", test::smallDts("201202", 'E', 2));

    test::RecordingHooks hooks;
    test::ScriptedPrompt prompt;
    // Two scripted log-ons: the first when the main window starts, the second after the import,
    // which the test expects to log on again.
    prompt.answers = {{"Admin", "segredo"}, {"Admin", "segredo"}};
    app::TFoPrincipal::Options o;
    o.settingsFolder = inst.dir.path();
    o.programFolder = inst.dir.path();
    o.prompt = &prompt;
    o.versionNotice = false;
    // The import's clock is fixed through the main window's options, because here the window is
    // built by the menu item and not from a Bench binding.
    o.importClock = [] { return std::string(kClock); };
    app::TFoPrincipal main(o);
    main.show();
    auto settled = [&] { return main.controle() && !main.accessControl().logonPending(); };
    ASSERT_TRUE(test::waitFor(settled));
    // Only the first answer has been used so far; the second is kept for the log-on after the
    // import.
    ASSERT_EQ(prompt.asked, 1);
    // Turned on here so the test can see the run turn it off.
    main.accessControl().setCheckOnIdle(true);

    QString title, pathText, memo;
    bool executarBefore = true, executarAfter = false, editEnabled = true, readOnly = false;
    // The action runs once the import window is the active modal window, inside the nested loop
    // that trigger() enters; its values are copied into locals because the test checks them after
    // trigger returns.
    test::onModal<TFoImportaDTS>([&](TFoImportaDTS* w) {
        title = w->windowTitle();
        executarBefore = w->botaoExecutar()->isEnabled();
        Bench::choose(*w, {a, b});
        pathText = w->pathEdit()->text();
        editEnabled = w->pathEdit()->isEnabled();
        readOnly = w->pathEdit()->isReadOnly();
        executarAfter = w->botaoExecutar()->isEnabled();
        // The memo is read on finished, while the window still exists, since the end of the run
        // closes the window before trigger returns.
        QObject::connect(w, &QDialog::finished, w, [w, &memo] { memo = w->memo()->toPlainText(); });
        w->botaoExecutar()->click();
        // Right after the click the run is under way, and only Cancelar can be used.
        EXPECT_FALSE(w->botaoExecutar()->isEnabled());
        EXPECT_FALSE(w->botaoSair()->isEnabled());
        EXPECT_TRUE(w->botaoCancelar()->isEnabled());
    });
    main.action("Importar DTS")->trigger();  // returns when the window has closed

    EXPECT_EQ(title.toStdString(), "Importar DTS");
    EXPECT_FALSE(executarBefore);
    EXPECT_TRUE(executarAfter);
    EXPECT_FALSE(editEnabled);
    EXPECT_TRUE(readOnly);
    // The path field lists each chosen file followed by a semicolon, so two files give "a;b;".
    EXPECT_EQ(pathText.toStdString(), a.string() + ";" + b.string() + ";");
    const std::string na = a.filename().string(), nb = b.filename().string();
    // One memo line per archive, with its position over the total.
    EXPECT_EQ(memoLines(memo), (std::vector<std::string>{"12:00:00 - " + na + " (1/2)", "12:00:00 - " + nb + " (2/2)"}));
    // The end-of-import information must be the first box; the check after the new log-on shows it
    // is the only one.
    ASSERT_FALSE(hooks.shown.empty());
    EXPECT_EQ(hooks.shown[0].kind, "info");
    EXPECT_EQ(hooks.shown[0].text, "Importação do DTS concluída.");
    EXPECT_EQ(hooks.shown[0].caption, "ZAVDTS");
    // The idle check went off when the run started and stays off.
    EXPECT_FALSE(main.accessControl().checkOnIdle);

    // The new log-on: asked again, and the after-log-on steps ran once more.
    ASSERT_TRUE(test::waitFor([&] { return prompt.asked == 2 && settled(); }));
    // After the second log-on the main window is logged on again, with its usual title and the
    // menu attached.
    EXPECT_TRUE(main.accessControl().IsLoggedOn());
    EXPECT_EQ(main.windowTitle().toStdString(), "Sistema de Consolidação de DTS -  Versão 4.50");
    EXPECT_TRUE(main.menuAttached());
    // The log-off locked every function; the administrator, who has no rows of rights, finds
    // the menu as it was before it.
    for (const char* item : {"Importar DTS", "Excluir DTS Carregado", "Espelho de AIH", "Gerar Reduzida"})
        EXPECT_TRUE(main.action(item)->isEnabled()) << item;
    EXPECT_EQ(hooks.shown.size(), 1u) << testing::PrintToString(hooks.texts());

    // Each archive is staged once and has rows in the history tables, and month 201202 gets a
    // single row in tb_pr even though both archives are of that month.
    EXPECT_EQ(count(inst.params(), "select count(*) from tb_estagio_remessa"), 2);
    EXPECT_GT(remessaRows(inst.params(), na), 0);
    EXPECT_GT(remessaRows(inst.params(), nb), 0);
    EXPECT_EQ(count(inst.params(), "select count(*) from tb_pr where pr_cmpt = '201202'"), 1);
}

TEST(ImportaDTSWindow, CancelRollsTheArchiveInHandBack) {
    Bench bench;
    const fs::path a = bench.archive(test::smallDts("201202", 'M', 1));
    // The small archive is loaded first; the large one is the one cancelled while its rows are
    // being copied.
    const fs::path big = bench.archive(largerDts());
    TFoImportaDTS w(bench.binding());
    w.show();
    // Cancelar is enabled only while a run is under way.
    EXPECT_FALSE(w.botaoCancelar()->isEnabled());
    Bench::choose(w, {a, big});
    // executar starts the run and returns while it is still going, as executando shows.
    w.executar();
    ASSERT_TRUE(w.executando());
    // Rows of the second archive are being copied: stop there.
    ASSERT_TRUE(test::waitFor([&] { return (w.arquivoAtual() == 2 && w.linhasArquivo() > 0) || !w.executando(); }));
    QTest::qWait(150);  // the window's timer shows where the run stands
    // Progress counts finished archives out of the total: 1 of 2 is done while the second is in
    // hand, and the format names the archive being worked on.
    EXPECT_EQ(w.progresso()->maximum(), 2);
    EXPECT_EQ(w.progresso()->value(), 1);
    EXPECT_EQ(w.progresso()->format().toStdString(), "Arquivo 2 de 2");
    EXPECT_TRUE(w.linhas()->text().contains("linhas copiadas deste arquivo")) << w.linhas()->text().toStdString();
    ASSERT_TRUE(w.executando()) << "the second archive was copied before the cancel";
    // While it runs the window stays: neither "Sair"/Esc nor the title bar closes it.
    EXPECT_FALSE(w.botaoSair()->isEnabled());
    EXPECT_FALSE(w.botaoArquivos()->isEnabled());
    // Both reject and close are tried; while the run is under way, neither one hides the window.
    w.reject();
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.botaoCancelar()->click();
    ASSERT_TRUE(test::waitFor([&] { return !w.executando(); }));

    // A cancel ends with Fim::Cancelado, adds a memo line after the archive lines and shows no
    // message box.
    EXPECT_EQ(w.fim(), TFoImportaDTS::Fim::Cancelado);
    const std::string na = a.filename().string(), nb = big.filename().string();
    EXPECT_EQ(memoLines(w.memo()->toPlainText()),
              (std::vector<std::string>{"12:00:00 - " + na + " (1/2)", "12:00:00 - " + nb + " (2/2)",
                                        "12:00:00 - Importação cancelada pelo usuário."}));
    EXPECT_TRUE(bench.hooks.shown.empty()) << bench.hooks.shown[0].text;
    // After the end only Sair can be used; Executar stays disabled and the window stays open.
    EXPECT_TRUE(w.botaoSair()->isEnabled());
    EXPECT_FALSE(w.botaoExecutar()->isEnabled());
    EXPECT_FALSE(w.botaoCancelar()->isEnabled());
    EXPECT_TRUE(w.isVisible());
    // The first archive stays loaded; nothing of the second is left.
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_estagio_remessa"), 1);
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_estagio_remessa where no_arq_remessa = :pN", {{"pN", na}}), 1);
    EXPECT_GT(remessaRows(bench.params(), na), 0);
    EXPECT_EQ(remessaRows(bench.params(), nb), 0);
    // Now that the run is over, Sair closes the window.
    w.botaoSair()->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(ImportaDTSWindow, CancelAtOnceLeavesNothing) {
    Bench bench;
    const fs::path a = bench.archive(test::smallDts("201202", 'M', 1));
    // The number of managers before the run, to show that a cancel before any row adds none.
    const auto before = count(bench.params(), "select count(*) from tb_gestor");
    TFoImportaDTS w(bench.binding());
    w.show();
    Bench::choose(w, {a});
    w.executar();
    w.cancelar();  // before any row: the first check of the transfer stops the run
    ASSERT_TRUE(test::waitFor([&] { return !w.executando(); }));
    EXPECT_EQ(w.fim(), TFoImportaDTS::Fim::Cancelado);
    // Each table the import writes to is back where it was: no staging row, no month, and the same
    // number of managers as before.
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_estagio_remessa"), 0);
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_pr"), 0);
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_gestor"), before);
    EXPECT_EQ(remessaRows(bench.params(), a.filename().string()), 0);
    EXPECT_TRUE(bench.hooks.shown.empty());
}

TEST(ImportaDTSWindow, AFailingArchiveEndsTheRunWithTheFailureMessage) {
    Bench bench;
    const fs::path a = bench.archive(test::smallDts("201202", 'M', 1));
    // A file named like an archive but not a zip, placed second in the list so the first archive
    // is imported before the failure.
    const fs::path bad = bench.dir / "in" / "DT355030E00201202.DTS";
    std::ofstream(bad) << "not a zip archive";
    TFoImportaDTS w(bench.binding());
    w.show();
    Bench::choose(w, {a, bad});
    w.botaoExecutar()->click();
    ASSERT_TRUE(test::waitFor([&] { return !w.executando(); }));
    EXPECT_EQ(w.fim(), TFoImportaDTS::Fim::Falha);
    // The failure adds its own memo line after the failing archive's line, and the single error
    // box carries a general text.
    EXPECT_EQ(memoLines(w.memo()->toPlainText()),
              (std::vector<std::string>{"12:00:00 - " + a.filename().string() + " (1/2)",
                                        "12:00:00 - DT355030E00201202.DTS (2/2)",
                                        "12:00:00 - Erro na extração do BD zipado"}));
    ASSERT_EQ(bench.hooks.shown.size(), 1u);
    EXPECT_EQ(bench.hooks.shown[0].kind, "error");
    EXPECT_EQ(bench.hooks.shown[0].text, "Erro na importação");
    // The archive before the failing one stays loaded.
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_estagio_remessa"), 1);
    // Both buttons stay disabled; "Sair" and Esc do not close, the title bar does.
    EXPECT_FALSE(w.botaoExecutar()->isEnabled());
    EXPECT_FALSE(w.botaoSair()->isEnabled());
    w.reject();
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_FALSE(w.isVisible());
}

TEST(ImportaDTSWindow, CancellingTheFileDialogLeavesNothingToRun) {
    Bench bench;
    const fs::path a = bench.archive(test::smallDts("201202", 'M', 1));
    TFoImportaDTS w(bench.binding());
    w.show();
    // A first choice enables Executar; a dialog cancelled afterwards returns an empty list, which
    // clears the field and disables Executar again.
    Bench::choose(w, {a});
    EXPECT_TRUE(w.botaoExecutar()->isEnabled());
    w.escolheArquivos = [] { return QStringList(); };
    w.botaoArquivos()->click();
    EXPECT_TRUE(w.pathEdit()->text().isEmpty());
    EXPECT_FALSE(w.botaoExecutar()->isEnabled());
}

// Two archives loaded through the core, as the window would.
void loadTwo(Bench& bench, std::string& municipal, std::string& state) {
    // A municipal (M) and a state (E) archive of the same month, loaded through ImportRun with
    // sinks that discard the memo and the progress, so the removal tests start from two loaded
    // remessas without the import window.
    const fs::path m = bench.archive(test::smallDts("201202", 'M', 1));
    const fs::path e = bench.archive(test::smallDts("201202", 'E', 2));
    db::Session s(bench.params());
    NullLineSink memo;
    NullProgress progress;
    importdts::ImportRun run(s, memo, progress, bench.binding().options);
    ASSERT_TRUE(run.run({m, e}));
    municipal = m.filename().string();
    state = e.filename().string();
}

TEST(ExcluiDTSWindow, ListsFindsAndRemovesTheSelectedArchive) {
    Bench bench;
    std::string municipal, state;
    loadTwo(bench, municipal, state);
    db::Session session(bench.params());
    // The window works on a session the test opened for it.
    app::TFoExcluiDTS w(session);
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(), "Excluir DTS");
    auto* g = w.grid();
    ASSERT_EQ(g->columnCount(), 3);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text().toStdString(), "REMESSA");
    EXPECT_EQ(g->horizontalHeaderItem(1)->text().toStdString(), "VERSÃO do ZAVD");
    EXPECT_EQ(g->horizontalHeaderItem(2)->text().toStdString(), "GESTOR");
    EXPECT_TRUE(g->horizontalHeaderItem(0)->font().bold());
    EXPECT_EQ(g->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.totRemessas()->text().toStdString(), "Total de arquivos DTS carregados: 2");
    ASSERT_EQ(g->rowCount(), 2);
    // Name order: the state manager's archive ("E") first.
    EXPECT_EQ(g->item(0, 0)->text().toStdString(), state);
    EXPECT_EQ(g->item(1, 0)->text().toStdString(), municipal);
    EXPECT_EQ(g->item(1, 1)->text().toStdString(), "0592");
    EXPECT_EQ(g->item(1, 2)->text().toStdString(), "São Paulo");
    EXPECT_EQ(g->item(1, 0)->textAlignment(), int(Qt::AlignCenter));

    // "Localiza Remessa": a lower-case prefix finds the upper-case name; the selection stays.
    QString askedTitle, askedPrompt;
    // pedeTexto stands in for the input dialog and answers with the first 9 characters of the
    // municipal name, lowered.
    w.pedeTexto = [&](const QString& t, const QString& p) {
        askedTitle = t;
        askedPrompt = p;
        return QString::fromStdString(municipal.substr(0, 9)).toLower();
    };
    // Row 0 is selected before the search, so the test can see that the search moves only the
    // current row to 1 and leaves the selection alone.
    g->selectRow(0);
    w.botaoLocaliza()->click();
    EXPECT_EQ(askedTitle.toStdString(), "Localiza Remessa");
    EXPECT_EQ(askedPrompt.toStdString(), "Informe o nome do arquivo de remessa");
    EXPECT_EQ(g->currentRow(), 1);
    ASSERT_EQ(g->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(g->selectionModel()->selectedRows()[0].row(), 0);
    // Nothing matches: nothing moves, nothing is said.
    w.pedeTexto = [](const QString&, const QString&) { return QStringLiteral("xyz"); };
    w.botaoLocaliza()->click();
    EXPECT_EQ(g->currentRow(), 1);

    // Remove the municipal archive, selected by a click on its row.
    g->clearSelection();
    // A real mouse click at the centre of the municipal row's first cell, so the selection goes
    // through the view as a user's click would.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(1, 0)).center());
    ASSERT_EQ(g->selectionModel()->selectedRows().size(), 1);
    // The question names the archive with what it holds; "No" deletes nothing.
    const std::int64_t rowsBefore = remessaRows(bench.params(), municipal);
    const std::int64_t aihs = count(bench.params(), "select count(*) from tb_haih where ah_no_arq_remessa = '" + municipal + "'");
    ASSERT_GT(aihs, 1);
    // Groups the digits in threes with dots, starting from the right: for "12345", i starts at
    // 5-3=2, giving "12.345", and then i drops below 1 and the loop stops; "123" starts at i=0 and
    // gets no dot.
    auto dotted = [](std::int64_t n) {
        std::string t = std::to_string(n);
        for (int i = static_cast<int>(t.size()) - 3; i > 0; i -= 3) t.insert(static_cast<std::size_t>(i), ".");
        return t;
    };
    const std::string question = "Excluir o arquivo DTS carregado?\n\n" + municipal + ": " + dotted(aihs) + " AIHs, " +
                                 dotted(rowsBefore) + " linhas\n\nOs dados excluídos só voltam com uma nova importação do arquivo.";
    // answers is a queue, so the next question pops false.
    bench.hooks.answers = {false};
    w.botaoApaga()->click();
    ASSERT_EQ(bench.hooks.shown.size(), 1u);
    EXPECT_EQ(bench.hooks.shown[0].kind, "question");
    EXPECT_EQ(bench.hooks.shown[0].text, question);
    EXPECT_TRUE(w.avisos().isEmpty());
    EXPECT_EQ(remessaRows(bench.params(), municipal), rowsBefore);
    EXPECT_TRUE(w.botaoApaga()->isEnabled());
    bench.hooks.shown.clear();
    // With Yes the removal starts and returns with apagando still true, and Sair stays disabled
    // until it ends.
    bench.hooks.answers = {true};
    w.botaoApaga()->click();
    EXPECT_TRUE(w.apagando());
    EXPECT_FALSE(w.botaoSair()->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return !w.apagando(); }));
    // Each removed archive leaves one wait-panel notice, "Excluindo ... " plus its name, in
    // avisos, and the panel is hidden at the end.
    EXPECT_EQ(w.avisos(), QStringList{QString::fromStdString("Excluindo ... " + municipal)});
    EXPECT_FALSE(w.aguardar().visivel());
    // shown was cleared before the Yes, so its one entry is the question of this second click.
    ASSERT_EQ(bench.hooks.shown.size(), 1u);
    EXPECT_EQ(bench.hooks.shown[0].text, question);
    EXPECT_EQ(w.totRemessas()->text().toStdString(), "Total de arquivos DTS carregados: 1");
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->item(0, 0)->text().toStdString(), state);
    EXPECT_TRUE(w.botaoApaga()->isEnabled());
    EXPECT_TRUE(w.botaoSair()->isEnabled());
    EXPECT_EQ(remessaRows(bench.params(), municipal), 0);
    EXPECT_GT(remessaRows(bench.params(), state), 0);
    // The month stays recorded.
    EXPECT_EQ(count(bench.params(), "select count(*) from tb_pr where pr_cmpt = '201202'"), 1);

    // Nothing selected: the button only reloads the list, without a question.
    g->clearSelection();
    bench.hooks.shown.clear();
    w.botaoApaga()->click();
    ASSERT_TRUE(test::waitFor([&] { return !w.apagando(); }));
    EXPECT_TRUE(bench.hooks.shown.empty());
    EXPECT_TRUE(w.avisos().isEmpty());
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(w.totRemessas()->text().toStdString(), "Total de arquivos DTS carregados: 1");
}

TEST(ExcluiDTSWindow, TwoSelectedArchivesGoTogether) {
    Bench bench;
    std::string municipal, state;
    loadTwo(bench, municipal, state);
    db::Session session(bench.params());
    app::TFoExcluiDTS w(session);
    w.show();
    // The names are given municipal first, yet the notices come state first, in the order of the
    // grid's rows.
    w.seleciona({municipal, state});
    w.apaga();
    ASSERT_TRUE(test::waitFor([&] { return !w.apagando(); }));
    EXPECT_EQ(w.avisos(), (QStringList{QString::fromStdString("Excluindo ... " + state),
                                       QString::fromStdString("Excluindo ... " + municipal)}));
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_EQ(w.totRemessas()->text().toStdString(), "Total de arquivos DTS carregados: 0");
}

TEST(ConsultaParamWindow, ListsTheMonthsNewestFirst) {
    Bench bench;
    db::Session session(bench.params());
    {
        // A window built on a database with no processed months shows an empty grid; the scope
        // destroys it before the months are inserted.
        shell::TDMConfig config(session.transaction());
        app::TFoConsultaParam empty(config);
        EXPECT_EQ(empty.grid()->rowCount(), 0);
    }
    // Three concluded months are inserted out of order, so the window has to sort them newest
    // first.
    for (const char* m : {"201101", "201202", "200912"})
        session.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('" + std::string(m) + "', 'S', '1')");
    // A second configuration and window, built after the inserts.
    shell::TDMConfig config(session.transaction());
    app::TFoConsultaParam w(config);
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(), "Consulta Processamentos");
    ASSERT_EQ(w.grid()->columnCount(), 1);
    EXPECT_EQ(w.grid()->horizontalHeaderItem(0)->text().toStdString(), "Competências");
    EXPECT_EQ(w.competencias(), (QStringList{"201202", "201101", "200912"}));
    EXPECT_EQ(w.grid()->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    // The one-column list is taller than it is wide.
    EXPECT_LT(w.width(), w.height());
}

// Pictures: the import window after a run, the removal window with a selection and with its
// wait panel, the months window.
TEST(Screenshots, ImportAndRemovalWindows) {
    // Skipped unless the screenshots folder is set; mkpath creates it along with any missing
    // parents.
    const QString folder = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS"));
    if (folder.isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    QDir().mkpath(folder);
    Bench bench;
    const fs::path m = bench.archive(test::smallDts("201202", 'M', 1));
    const fs::path e = bench.archive(test::smallDts("201202", 'E', 2));
    // A one-byte file named for an older month, placed among the archives of the second run.
    const fs::path old = bench.dir / "in" / "DT355030M00200712.DTS";
    std::ofstream(old) << "x";
    {
        // A run under way: the archive in hand and the rows copied, then cancelled.
        TFoImportaDTS w(bench.binding());
        w.show();
        // The large archive goes in a folder of its own, "big", apart from the archives in "in".
        fs::create_directories(bench.dir / "big");
        Bench::choose(w, {test::dtsArchive(bench.dir / "big", largerDts())});
        w.executar();
        // Waits for the first copied rows, then gives the window's timer 250 ms to show them
        // before the picture; the run is cancelled afterwards so it has ended before the next
        // window is built.
        ASSERT_TRUE(test::waitFor([&] { return w.linhasArquivo() > 0 || !w.executando(); }));
        ASSERT_TRUE(w.executando());
        QTest::qWait(250);
        EXPECT_TRUE(w.grab().save(folder + "/importa_dts_executando.png"));
        w.cancelar();
        ASSERT_TRUE(test::waitFor([&] { return !w.executando(); }));
    }
    {
        TFoImportaDTS w(bench.binding());
        w.show();
        // m appears twice and the one-byte old file is among them; the run still has to end with
        // Fim::Sucesso for the picture of the finished window.
        Bench::choose(w, {m, old, e, m});
        w.executar();
        ASSERT_TRUE(test::waitFor([&] { return !w.executando(); }));
        ASSERT_EQ(w.fim(), TFoImportaDTS::Fim::Sucesso);
        w.show();  // the run's end closed it
        QTest::qWait(50);
        EXPECT_TRUE(w.grab().save(folder + "/importa_dts.png"));
    }
    // One session serves both remaining windows.
    db::Session session(bench.params());
    {
        app::TFoExcluiDTS w(session);
        w.show();
        w.seleciona({m.filename().string()});
        QTest::qWait(50);
        EXPECT_TRUE(w.grab().save(folder + "/exclui_dts.png"));
        // The wait panel is shown by hand with a removal notice for its picture, then hidden
        // again.
        w.aguardar().Exibe(QString::fromStdString("Excluindo ... " + m.filename().string()));
        EXPECT_TRUE(w.grab().save(folder + "/exclui_dts_aguarde.png"));
        w.aguardar().Oculta();
    }
    {
        // The months window, on this database after the imports.
        shell::TDMConfig config(session.transaction());
        app::TFoConsultaParam w(config);
        w.show();
        QTest::qWait(50);
        EXPECT_TRUE(w.grab().save(folder + "/consulta_param.png"));
    }
}

} // namespace
