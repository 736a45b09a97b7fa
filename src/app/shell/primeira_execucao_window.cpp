/*
 * First-run dialog that gets the program a database in one of three ways: create a new one from a
 * folder, name, administrator and a password typed twice; open an existing one through the
 * binding; or restore a .fbk backup into a folder and name. Creation and restore run their long
 * work through emSegundoPlano, on a worker thread, while a nested event loop keeps the window
 * painted behind the wait panel. Both then go through usaBanco, which writes the location file and
 * connects through the binding. trabalhando_ shuts out new actions and closing while work runs.
 * concluido_ marks success, so reject ends the program only without it.
 */
#include "shell/primeira_execucao_window.hpp"

#include "common/aguardar.hpp"
#include "common/app_hooks.hpp"
#include "common/artwork.hpp"
#include "release/ladder.hpp"
#include "shell/controle.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/novo_banco.hpp"

#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace zav::app {

namespace {

constexpr const char* kTitulo = "ZAVDTS - Banco de Dados";
// Offered as the file name unless a missing local database supplies its own.
constexpr const char* kNomePadrao = "BDDTS.FDB";
constexpr const char* kRegraNome = "O nome do arquivo deve conter BDDTS (por exemplo BDDTS.FDB).";
constexpr const char* kSenhasDiferentes = "As senhas não conferem.";
constexpr const char* kInformeBackup = "Indique o arquivo de backup (.fbk).";
constexpr const char* kInformePasta = "Indique a pasta do banco de dados.";

// A wrapped grey hint whose font is 0.9 times the label's default size.
QLabel* nota(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #505050;"));
    return l;
}

// An edit with a "···" button beside it that opens a chooser.
QHBoxLayout* comBotao(QLineEdit* edit, QToolButton* button) {
    button->setText(QString::fromUtf8("\u00B7\u00B7\u00B7"));
    button->setToolTip(QStringLiteral("Procurar"));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

// A form label whose mnemonic moves the focus to `buddy`.
QLabel* rotulo(const QString& text, QWidget* buddy) {
    // The label takes the buddy's parent, so the buddy must already sit in its group box.
    auto* l = new QLabel(text, buddy->parentWidget());
    l->setBuddy(buddy);
    return l;
}

// A button at the right end of its row.
QHBoxLayout* aDireita(QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    return row;
}

// The folder and the file name as one path.
std::string caminho(const QLineEdit* pasta, const QLineEdit* nome) {
    // Example: folder "/srv/a/../db" and name "BDDTS.FDB" give "/srv/db/BDDTS.FDB". An empty
    // folder yields the bare name, and an empty name yields an empty string. If fs::absolute
    // fails, the joined path is returned unnormalised.
    const fs::path folder = ss(pasta->text().trimmed());
    const std::string name = ss(nome->text().trimmed());
    if (folder.empty() || name.empty()) return name;
    std::error_code ec;
    const fs::path full = fs::absolute(folder / name, ec);
    return (ec ? folder / name : full.lexically_normal()).string();
}

} // namespace

TFoPrimeiraExecucao::TFoPrimeiraExecucao(Binding binding, QWidget* parent) : QDialog(parent), b_(std::move(binding)) {
    setObjectName("TFoPrimeiraExecucao");
    setWindowTitle(QString::fromUtf8(kTitulo));
    setWindowIcon(artwork::appIcon());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    aviso_ = new QLabel(this);
    aviso_->setObjectName("Aviso");
    aviso_->setWordWrap(true);
    QString texto = b_.faltando.empty()
                        ? QString::fromUtf8("Nenhum banco de dados está configurado neste computador.")
                        : qs(shell::textoBancoNaoEncontrado(b_.faltando));
    texto += QString::fromUtf8("\nCrie um banco de dados novo, abra um existente ou restaure um backup.");
    aviso_->setText(texto);
    QFont af = aviso_->font();
    af.setBold(true);
    aviso_->setFont(af);
    layout->addWidget(aviso_);

    // The missing database's own place is offered first; else the settings folder.
    const bool local = !b_.faltando.empty() && !db::isRemoteName(b_.faltando);
    const QString pastaInicial = qs(local ? fs::path(b_.faltando).parent_path().string() : b_.settingsFolder.string());
    const QString nomeInicial = local ? qs(fs::path(b_.faltando).filename().string()) : QString::fromUtf8(kNomePadrao);

    // A new database.
    auto* novo = new QGroupBox(QString::fromUtf8("Criar um banco de dados novo"), this);
    novo->setObjectName("GrupoNovo");
    auto* nf = new QFormLayout(novo);
    pasta_ = new QLineEdit(pastaInicial, novo);
    pasta_->setObjectName("Pasta");
    escolhePasta_ = new QToolButton(novo);
    escolhePasta_->setObjectName("EscolhePasta");
    nf->addRow(rotulo(QStringLiteral("&Pasta:"), pasta_), comBotao(pasta_, escolhePasta_));
    nome_ = new QLineEdit(nomeInicial, novo);
    nome_->setObjectName("NomeArquivo");
    nf->addRow(QStringLiteral("&Nome do arquivo:"), nome_);
    nf->addRow(QString(), nota(QString::fromUtf8(kRegraNome), novo));
    admin_ = new QLineEdit(QStringLiteral("admin"), novo);
    admin_->setObjectName("Administrador");
    // The length limit comes from shell::kLarguraNomeAdministrador.
    admin_->setMaxLength(static_cast<int>(shell::kLarguraNomeAdministrador));
    nf->addRow(QStringLiteral("A&dministrador:"), admin_);
    senha_ = new QLineEdit(novo);
    senha_->setObjectName("Senha");
    senha_->setEchoMode(QLineEdit::Password);
    nf->addRow(QStringLiteral("&Senha:"), senha_);
    repeticao_ = new QLineEdit(novo);
    repeticao_->setObjectName("RepitaSenha");
    repeticao_->setEchoMode(QLineEdit::Password);
    nf->addRow(QStringLiteral("&Repita a senha:"), repeticao_);
    criar_ = new QPushButton(QStringLiteral("&Criar"), novo);
    criar_->setObjectName("Criar");
    nf->addRow(QString(), aDireita(criar_));
    layout->addWidget(novo);

    // An existing database.
    auto* existente = new QGroupBox(QString::fromUtf8("Abrir um banco de dados existente"), this);
    existente->setObjectName("GrupoExistente");
    auto* ef = new QHBoxLayout(existente);
    ef->addWidget(nota(QString::fromUtf8("Um banco de dados já criado, neste computador ou num servidor."), existente), 1);
    abrir_ = new QPushButton(QString::fromUtf8("&Abrir..."), existente);
    abrir_->setObjectName("Abrir");
    ef->addWidget(abrir_);
    layout->addWidget(existente);

    // A backup.
    auto* copia = new QGroupBox(QString::fromUtf8("Restaurar um backup (.fbk)"), this);
    copia->setObjectName("GrupoBackup");
    auto* bf = new QFormLayout(copia);
    backup_ = new QLineEdit(copia);
    backup_->setObjectName("Backup");
    escolheBackup_ = new QToolButton(copia);
    escolheBackup_->setObjectName("EscolheBackup");
    bf->addRow(rotulo(QStringLiteral("&Backup:"), backup_), comBotao(backup_, escolheBackup_));
    pastaRestauracao_ = new QLineEdit(pastaInicial, copia);
    pastaRestauracao_->setObjectName("PastaRestauracao");
    escolhePastaRestauracao_ = new QToolButton(copia);
    escolhePastaRestauracao_->setObjectName("EscolhePastaRestauracao");
    bf->addRow(rotulo(QStringLiteral("Pas&ta:"), pastaRestauracao_), comBotao(pastaRestauracao_, escolhePastaRestauracao_));
    nomeRestauracao_ = new QLineEdit(nomeInicial, copia);
    nomeRestauracao_->setObjectName("NomeRestauracao");
    bf->addRow(QStringLiteral("No&me do arquivo:"), nomeRestauracao_);
    restaurar_ = new QPushButton(QStringLiteral("R&estaurar"), copia);
    restaurar_->setObjectName("Restaurar");
    bf->addRow(QString(), aDireita(restaurar_));
    layout->addWidget(copia);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    sair_ = new QPushButton(QStringLiteral("Sair"), this);
    sair_->setObjectName("Sair");
    rodape->addWidget(sair_);
    layout->addLayout(rodape);

    for (auto* b : {criar_, abrir_, restaurar_, sair_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    // Enter in the new database's fields creates it, as the button does.
    criar_->setDefault(true);

    connect(escolhePasta_, &QToolButton::clicked, this, [this] { escolhe(b_.escolhePasta, pasta_, true); });
    connect(escolheBackup_, &QToolButton::clicked, this, [this] { escolhe(b_.escolheBackup, backup_, false); });
    connect(escolhePastaRestauracao_, &QToolButton::clicked, this,
            [this] { escolhe(b_.escolhePasta, pastaRestauracao_, true); });
    connect(criar_, &QPushButton::clicked, this, [this] { criarBanco(); });
    connect(abrir_, &QPushButton::clicked, this, [this] { abrirBanco(); });
    connect(restaurar_, &QPushButton::clicked, this, [this] { restaurarBanco(); });
    connect(sair_, &QPushButton::clicked, this, [this] { reject(); });

    // The wait panel belongs to this dialog and starts with no text; emSegundoPlano shows and
    // hides it.
    aguardar_ = std::make_unique<TAguardar>(this, QString());
    resize(560, sizeHint().height());
    // The password starts focused because the other new-database fields are prefilled.
    senha_->setFocus();
}

TFoPrimeiraExecucao::~TFoPrimeiraExecucao() = default;

// An injected chooser takes precedence. Otherwise a folder or a backup-file dialog opens, as the
// pasta flag says, starting at the edit's text. An empty answer leaves the edit unchanged.
QString TFoPrimeiraExecucao::escolhe(const std::function<QString(const QString&)>& chooser, QLineEdit* edit, bool pasta) {
    QString chosen;
    if (chooser) {
        chosen = chooser(edit->text());
    } else if (pasta) {
        chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta do banco de dados"), edit->text());
    } else {
        chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Backup"), edit->text(),
                                              QStringLiteral("Backup (*.fbk *.FBK);;Todos os arquivos (*)"));
    }
    if (!chosen.isEmpty()) edit->setText(chosen);
    return chosen;
}

// Blocks the caller until work finishes but keeps events flowing through a nested loop, with the
// window disabled and the wait panel up. An empty result means success: an exception with an empty
// what() becomes "erro", so a failure is never empty.
std::string TFoPrimeiraExecucao::emSegundoPlano(const QString& texto, const std::function<void()>& work) {
    trabalhando_ = true;
    setEnabled(false);
    aguardar_->Exibe(texto);
    std::string failure;
    // The lambda captures failure and work by reference. This holds because the function does not
    // return before wait() below.
    QThread* worker = QThread::create([&] {
        try {
            work();
        } catch (const std::exception& e) {
            failure = e.what();
            if (failure.empty()) failure = "erro";
        }
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished can arrive before the thread has fully ended, so the thread is waited for before it
    // is deleted.
    worker->wait();
    delete worker;
    aguardar_->Oculta();
    setEnabled(true);
    trabalhando_ = false;
    return failure;
}

// Returns at once if the folder already exists, leaving its permissions as they are. Errors go
// into ec and are dropped; later checks report a folder that is still missing.
void TFoPrimeiraExecucao::criaPastaPropria() {
    // Readable by its owner only, as the settings writers make it.
    std::error_code ec;
    if (fs::exists(b_.settingsFolder, ec)) return;
    fs::create_directories(b_.settingsFolder, ec);
    fs::permissions(b_.settingsFolder, fs::perms::owner_all, fs::perm_options::replace, ec);
}

// The file gets only the path and the user sysdba; every other field keeps its default. A write or
// connect failure shows the error and leaves the dialog open for another choice.
void TFoPrimeiraExecucao::usaBanco(const std::string& path) {
    shell::LocationSettings s;
    s.path = path;
    s.user = "sysdba";
    try {
        shell::writeLocationSettings(b_.settingsFolder / shell::kLocationFileName, s);
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    // An empty conectar counts as a failure.
    if (!b_.conectar || !b_.conectar()) {
        hooks().error(this, qs(shell::mensagemErroParametros(b_.deployment)), QString::fromUtf8(kAppTitle));
        return;
    }
    concluido_ = true;
    accept();
}

void TFoPrimeiraExecucao::criarBanco() {
    if (trabalhando_) return;
    // The folder text is compared with the settings folder as typed (trimmed only). Its creation
    // comes before the checks, so the checks see it.
    const std::string path = caminho(pasta_, nome_);
    const std::string admin = ss(admin_->text().trimmed());
    const std::string senha = ss(senha_->text());
    // The program's own settings folder, offered at first, is made on demand; any other
    // folder must exist.
    if (fs::path(ss(pasta_->text().trimmed())) == b_.settingsFolder) criaPastaPropria();
    // The checks of init-db, then the repeated password.
    if (const auto recusa = shell::recusaNovoBanco(path, admin, senha)) {
        hooks().error(this, qs(recusa->texto), QString::fromUtf8(kAppTitle));
        return;
    }
    // The untrimmed texts are compared. On a mismatch the repetition is cleared and focused for
    // retyping.
    if (senha_->text() != repeticao_->text()) {
        hooks().error(this, QString::fromUtf8(kSenhasDiferentes), QString::fromUtf8(kAppTitle));
        repeticao_->clear();
        repeticao_->setFocus();
        return;
    }
    db::ConnectParams params;
    params.database = path;
    const auto deploymentFile = b_.settingsFolder / shell::kDeploymentFileName;
    const std::string erro = emSegundoPlano(QString::fromUtf8("Criando o banco de dados ..."), [&] {
        shell::criaBancoDeDados(params, admin, senha, deploymentFile);
    });
    if (!erro.empty()) {
        hooks().error(this, qs(erro), QString::fromUtf8(kAppTitle));
        return;
    }
    // Both passwords leave the controls once the database exists, before usaBanco tries to
    // connect.
    senha_->clear();
    repeticao_->clear();
    usaBanco(path);
}

void TFoPrimeiraExecucao::abrirBanco() {
    if (trabalhando_) return;
    // Opening is left entirely to the binding. A false answer, or no binding, keeps the dialog
    // open.
    if (b_.abrirExistente && b_.abrirExistente()) {
        concluido_ = true;
        accept();
    }
}

void TFoPrimeiraExecucao::restaurarBanco() {
    if (trabalhando_) return;
    const std::string backup = ss(backup_->text().trimmed());
    if (backup.empty()) {
        hooks().error(this, QString::fromUtf8(kInformeBackup), QString::fromUtf8(kAppTitle));
        return;
    }
    if (pastaRestauracao_->text().trimmed().isEmpty()) {
        hooks().error(this, QString::fromUtf8(kInformePasta), QString::fromUtf8(kAppTitle));
        return;
    }
    // The checks run in order: backup given, folder given, BDDTS in the path, folder existing (the
    // own folder is made on demand), then recusaRestauracao. Only then does the restore run, with
    // the deployment's administrator credentials.
    const std::string path = caminho(pastaRestauracao_, nomeRestauracao_);
    // Only a database whose name has BDDTS can be configured afterwards.
    if (!shell::caminhoContemBddts(path)) {
        hooks().error(this, qs(shell::textoRegraBddts(path)), QString::fromUtf8(kAppTitle));
        return;
    }
    const fs::path folder = fs::path(path).parent_path();
    if (folder == b_.settingsFolder) criaPastaPropria();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        hooks().error(this, qs("A pasta " + folder.string() + " não existe; crie-a antes."), QString::fromUtf8(kAppTitle));
        return;
    }
    if (const auto recusa = shell::recusaRestauracao(backup, path)) {
        hooks().error(this, qs(*recusa), QString::fromUtf8(kAppTitle));
        return;
    }
    db::ConnectParams params;
    params.database = path;
    params.user = b_.deployment.adminUser;
    params.password = b_.deployment.adminPassword;
    shell::BancoRestaurado restaurado;
    const std::string erro = emSegundoPlano(QString::fromUtf8("Restaurando o backup ..."), [&] {
        // The line callback runs on the worker thread. It posts each line to the GUI thread, which
        // elides it to 330 pixels in the middle under the panel's message. restaurado is written
        // on the worker and read only after emSegundoPlano returns.
        restaurado = shell::restauraBanco(backup, params, [this](const std::string& linha) {
            // The restore tool's lines, one at a time, under the wait panel's message.
            QMetaObject::invokeMethod(
                this,
                [this, texto = qs(linha)] { aguardar_->Detalhe(QFontMetrics(font()).elidedText(texto, Qt::ElideMiddle, 330)); },
                Qt::QueuedConnection);
        });
    });
    if (!erro.empty()) {
        hooks().error(this, qs(erro), QString::fromUtf8(kAppTitle));
        return;
    }
    // A backup older than this program, and not already current, brings an information box. The
    // restored database is used anyway.
    if (!restaurado.versaoAtual && restaurado.versaoPrograma < release::kVersaoPrograma)
        hooks().information(this,
                            qs("O backup é da versão " + shell::TextoVersao(restaurado.versaoPrograma, 0) +
                               " do programa. Para trazê-lo à versão " +
                               shell::TextoVersao(release::kVersaoPrograma, 0) + ", use o programa zavdts-release."),
                            QString::fromUtf8(kAppTitle));
    usaBanco(path);
}

void TFoPrimeiraExecucao::reject() {
    // Esc, "Sair" and the title-bar button do nothing while work runs. Without concluido_, the
    // program ends before the dialog closes.
    if (trabalhando_) return;  // the work in hand finishes first
    if (!concluido_) hooks().terminate();
    QDialog::reject();
}

} // namespace zav::app
