/*
 * Builds the panel dialog: the constructor reads the panel figures once through painel::lePainel,
 * puts one chart view and one PNG button per entry of render::kGraficos into a two-column grid,
 * and adds the indicators and alerts pages as further tabs. grafico and botaoPng index views_ and
 * png_ by the chart's enum value, while the vectors are filled in kGraficos order, so the two
 * orders have to match. Hovering a bar set goes through mostraDica to the tooltip. The save
 * methods ask for a name through the replaceable callbacks, add the extension and report any
 * exception through the application hooks.
 */
#include "painel/painel_window.hpp"

#include "common/app_hooks.hpp"
#include "painel/alertas_page.hpp"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace zav::app {

namespace {

// Appends ext unless the name already ends with it in any letter case, so "Painel.PDF" stays as it
// is and "painel" becomes "painel.pdf".
QString comExtensao(QString name, const QString& ext) {
    if (!name.endsWith(ext, Qt::CaseInsensitive)) name += ext;
    return name;
}

// Gives each chart the suffix used in its object names and in its suggested PNG name; the final
// return covers a value outside the listed cases.
const char* nomeDoGrafico(render::Grafico g) {
    switch (g) {
    case render::Grafico::Aihs: return "aihs";
    case render::Grafico::Valores: return "valores";
    case render::Grafico::Erros: return "erros";
    case render::Grafico::Hospitais: return "hospitais";
    }
    return "grafico";
}

} // namespace

TFoPainel::TFoPainel(db::Session& session, const reports::Selection& selecao, QWidget* parent)
    : QDialog(parent), painel_(painel::lePainel(session, selecao)) {
    setObjectName(QStringLiteral("TFoPainel"));
    setWindowTitle(QStringLiteral("Painel"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // Default file pickers; tests may replace these callbacks, and an empty result means the user
    // cancelled.
    nomeParaPng = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8("Salvar gráfico"), suggested, QStringLiteral("PNG (*.png)"));
    };
    nomeParaPdf = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8("Salvar painel"), suggested, QStringLiteral("PDF (*.pdf)"));
    };

    // The monthly charts are the first page; the indicators and the alerts of a month have pages
    // of their own.
    auto* janela = new QVBoxLayout(this);
    abas_ = new QTabWidget(this);
    abas_->setObjectName(QStringLiteral("abas"));
    auto* paginaPainel = new QWidget(abas_);
    paginaPainel->setObjectName(QStringLiteral("paginaPainel"));
    auto* layout = new QVBoxLayout(paginaPainel);
    titulo_ = new QLabel(this);
    titulo_->setObjectName(QStringLiteral("lblTitulo"));
    titulo_->setAlignment(Qt::AlignCenter);
    // With no month loaded the title says so instead of reading the front of an empty list;
    // otherwise the period runs from the first month's competence to painel_.ultimo().
    const QString periodo = painel_.meses.empty()
                                ? QString::fromUtf8("nenhum mês carregado")
                                : QString::fromStdString(painel::mesAno(painel_.meses.front().cmpt) + " a " +
                                                         painel::mesAno(painel_.ultimo()));
    // Both parts are HTML-escaped because the bold and line-break tags make the label render rich
    // text, where a stray "<" or "&" in the selection would be taken as markup.
    titulo_->setText(QStringLiteral("<b>Painel mensal - %1</b><br>%2")
                         .arg(periodo.toHtmlEscaped(), QString::fromStdString(painel_.selecao).toHtmlEscaped()));
    layout->addWidget(titulo_);

    auto* grade = new QGridLayout;
    for (std::size_t i = 0; i < render::kGraficos.size(); ++i) {
        const render::Grafico g = render::kGraficos[i];
        QChart* chart = render::criaGrafico(painel_, g);
        auto* view = new QChartView(chart, this);  // the view owns the chart
        view->setObjectName(QStringLiteral("grafico_") + nomeDoGrafico(g));
        view->setRenderHint(QPainter::Antialiasing);
        // Four charts and the buttons within a 1366x768 screen (less its panels and the frame).
        view->setMinimumSize(400, 220);
        // Only bar series get hover handling; the set's position k is passed as the series number,
        // together with the bar index that Qt reports.
        for (QAbstractSeries* s : chart->series())
            if (auto* barras = qobject_cast<QAbstractBarSeries*>(s)) {
                const auto sets = barras->barSets();
                for (int k = 0; k < sets.size(); ++k)
                    connect(sets[k], &QBarSet::hovered, this,
                            [this, g, k](bool sobre, int indice) { mostraDica(g, k, indice, sobre); });
            }
        auto* png = new QPushButton(QStringLiteral("Salvar PNG"), this);
        png->setObjectName(QStringLiteral("btnPng_") + nomeDoGrafico(g));
        png->setToolTip(QString::fromUtf8("Salvar este gráfico como imagem PNG"));
        connect(png, &QPushButton::clicked, this, [this, g] { salvarPng(g); });
        auto* celula = new QVBoxLayout;
        celula->addWidget(view, 1);
        celula->addWidget(png, 0, Qt::AlignRight);
        // Two charts per row: i = 0 and 1 fill row 0, i = 2 and 3 fill row 1.
        grade->addLayout(celula, static_cast<int>(i / 2), static_cast<int>(i % 2));
        views_.push_back(view);
        png_.push_back(png);
    }
    layout->addLayout(grade, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    pdf_ = new QPushButton(QStringLiteral("Salvar PDF"), this);
    pdf_->setObjectName(QStringLiteral("btnPdf"));
    pdf_->setToolTip(QString::fromUtf8("Salvar o painel inteiro em PDF"));
    connect(pdf_, &QPushButton::clicked, this, [this] { salvarPdf(); });
    botoes->addWidget(pdf_);
    layout->addLayout(botoes);
    abas_->addTab(paginaPainel, QStringLiteral("&Painel"));
    // The indicators page gets the same session and selection and reads its own figures later,
    // through carrega, when it is first shown.
    indicadores_ = new IndicadoresPage(session, selecao, abas_);
    abas_->addTab(indicadores_, QStringLiteral("&Indicadores"));
    alertas_ = new AlertasPage(session, selecao, abas_);
    abas_->addTab(alertas_, QStringLiteral("&Alertas"));
    janela->addWidget(abas_, 1);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    rodape->addWidget(fechar);
    janela->addLayout(rodape);
    // As large as the screen's free area allows, up to what the charts read best at.
    QSize tamanho(1200, 820);
    // Example: with a free area of 1366x728 the bound is 1350x688, so 1200x820 becomes 1200x688;
    // expandedTo then keeps at least the layout's minimum size hint.
    if (const QScreen* tela = screen()) tamanho = tamanho.boundedTo(tela->availableGeometry().size() - QSize(16, 40));
    resize(tamanho.expandedTo(minimumSizeHint()));
}

// at throws std::out_of_range for a value past the charts built in the constructor.
QChartView* TFoPainel::grafico(render::Grafico g) const { return views_.at(static_cast<std::size_t>(g)); }
QPushButton* TFoPainel::botaoPng(render::Grafico g) const { return png_.at(static_cast<std::size_t>(g)); }

// Leaving a bar only hides the tooltip; entering one stores the text in dica_, readable through
// dica(), and shows it at the cursor over that chart's view.
void TFoPainel::mostraDica(render::Grafico g, int serie, int indice, bool sobre) {
    if (!sobre) {
        QToolTip::hideText();
        return;
    }
    dica_ = render::textoDoPonto(painel_, g, serie, indice);
    QToolTip::showText(QCursor::pos(), dica_, grafico(g));
}

void TFoPainel::salvarPng(render::Grafico g) {
    // The suggestion sits in the home folder, for example painel_aihs.png for the admissions
    // chart.
    const QString sugerido = QDir::home().filePath(QStringLiteral("painel_") + nomeDoGrafico(g) + QStringLiteral(".png"));
    QString name = nomeParaPng(sugerido);
    if (name.isEmpty()) return;
    name = comExtensao(name, QStringLiteral(".png"));
    try {
        // A chart of its own (the one on screen stays in its view), at twice the view's size
        // for a sharper picture.
        std::unique_ptr<QChart> chart(render::criaGrafico(painel_, g));
        // The picture is twice the view's current size in each direction: a 400x220 view gives
        // 800x440 pixels.
        render::gravaPng(render::imagemGrafico(chart.get(), grafico(g)->size() * 2), name);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

void TFoPainel::salvarPdf() {
    QString name = nomeParaPdf(QDir::home().filePath(QStringLiteral("painel.pdf")));
    if (name.isEmpty()) return;
    name = comExtensao(name, QStringLiteral(".pdf"));
    try {
        // The whole panel is written from painel_, the figures read at construction, not from the
        // views on screen.
        render::gravaPainelPdf(painel_, name);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

} // namespace zav::app
