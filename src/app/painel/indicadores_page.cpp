/*
 * Builds the "Indicadores" page, which shows a table of indicator series with a small trend line
 * in each row. The data is read once, on the first successful show, on the GUI thread through the
 * page's own session. After that, changing the deviations or the minimum cases re-marks the loaded
 * data with reaplica instead of reading it again. preenche rebuilds the whole model from ind_ each
 * time, so the "fora da faixa" checkbox only filters the rows. TendenciaDelegate draws the
 * Tendência column from values that preenche stores in custom item roles. Saving to spreadsheet or
 * PDF needs loaded data.
 */
#include "painel/indicadores_page.hpp"

#include "common/app_hooks.hpp"
#include "export/spreadsheet_writer.hpp"
#include "indicadores/saida.hpp"
#include "painel/painel.hpp"
#include "render/report_painter.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

namespace {

using namespace indicadores;

// preenche writes both roles on the Tendência item and the delegate reads them. kForaDaFaixa is
// true when the series' last figure is marked Acima or Abaixo.
constexpr int kPontos = Qt::UserRole + 1;   // the series' figures, oldest first (QVariantList)
constexpr int kForaDaFaixa = Qt::UserRole + 2;

const QColor kFundoMarcado(0xF6, 0xD5, 0xD5);
const QColor kLinha(0x33, 0x66, 0x99);
const QColor kMarcado(0xCC, 0x00, 0x00);

// Paints the series' figures as a small line, the last point red when it is out of the band.
class TendenciaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base paint runs first, so the cell's background and selection stay under the line. With
    // fewer than two points nothing more is drawn.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        const QVariantList pontos = index.data(kPontos).toList();
        if (pontos.size() < 2) return;
        double lo = pontos.front().toDouble(), hi = lo;
        for (const QVariant& v : pontos) lo = std::min(lo, v.toDouble()), hi = std::max(hi, v.toDouble());
        // The drawing area is the cell inset by 6 px on the sides and 4 px at the top and bottom.
        const QRectF r = QRectF(option.rect).adjusted(6, 4, -6, -4);
        auto ponto = [&](int i) {
            const double v = pontos[i].toDouble();
            // The lowest value sits at the bottom and the highest at the top, and when every value
            // is equal the line runs through the middle. For values 10, 20 and 15, lo is 10 and hi
            // is 20. The points fall at the bottom, the top and half height. Their x positions are
            // the left edge, the centre and the right edge.
            const double y = hi > lo ? r.bottom() - (v - lo) / (hi - lo) * r.height() : r.center().y();
            return QPointF(r.left() + r.width() * i / (pontos.size() - 1), y);
        };
        // save and restore keep the antialiasing, pen and brush changes from leaking into other
        // cells.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath caminho(ponto(0));
        for (int i = 1; i < pontos.size(); ++i) caminho.lineTo(ponto(i));
        p->setPen(QPen(kLinha, 1.2));
        p->drawPath(caminho);
        const bool fora = index.data(kForaDaFaixa).toBool();
        p->setPen(Qt::NoPen);
        p->setBrush(fora ? kMarcado : kLinha);
        // Only the last point gets a dot, with radius 2.5: red when the series is out of the band,
        // the line's colour otherwise.
        p->drawEllipse(ponto(static_cast<int>(pontos.size()) - 1), 2.5, 2.5);
        p->restore();
    }
    // The height of 20 matches the table's default row height set in the constructor.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {120, 20}; }
};


QStandardItem* item(const QString& texto, bool direita = false) {
    auto* i = new QStandardItem(texto);
    i->setEditable(false);
    if (direita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// An extension is added only when the name has no suffix at all, so "a" becomes "a.xlsx" while
// "a.csv" and "a.txt" stay as they are.
QString comExtensao(QString name, const QString& ext) {
    if (QFileInfo(name).suffix().isEmpty()) name += ext;
    return name;
}

} // namespace

// No data is read here. The first show does it through carrega.
IndicadoresPage::IndicadoresPage(db::Session& session, const reports::Selection& selecao, QWidget* parent)
    : QWidget(parent), session_(session), selecao_(selecao) {
    setObjectName(QStringLiteral("paginaIndicadores"));
    nomeParaPlanilha = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar indicadores"), suggested,
                                            QStringLiteral("Planilha (*.xlsx);;Texto separado por ponto e vírgula (*.csv)"));
    };
    nomeParaPdf = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar indicadores"), suggested, QStringLiteral("PDF (*.pdf)"));
    };

    auto* layout = new QVBoxLayout(this);
    resumo_ = new QLabel(this);
    resumo_->setObjectName(QStringLiteral("lblResumo"));
    resumo_->setWordWrap(true);
    layout->addWidget(resumo_);

    auto* faixa = new QHBoxLayout;
    auto* lblDesvios = new QLabel(QStringLiteral("&Desvios robustos da faixa:"), this);
    desvios_ = new QDoubleSpinBox(this);
    desvios_->setObjectName(QStringLiteral("edDesvios"));
    desvios_->setRange(0.5, 10);
    desvios_->setSingleStep(0.5);
    desvios_->setDecimals(1);
    // The defaults of both spin boxes come from a default-built Regra, clamped by setValue to the
    // ranges set just before.
    desvios_->setValue(Regra{}.desvios);
    desvios_->setToolTip(QStringLiteral("A faixa é a mediana dos meses anteriores da unidade, mais ou menos estes desvios"));
    lblDesvios->setBuddy(desvios_);
    auto* lblMinimo = new QLabel(QStringLiteral("&Mínimo de casos no mês:"), this);
    minimo_ = new QSpinBox(this);
    minimo_->setObjectName(QStringLiteral("edMinimo"));
    minimo_->setRange(0, 1000000);
    minimo_->setValue(static_cast<int>(Regra{}.minimoInternacoes));
    minimo_->setToolTip(QStringLiteral("Com menos internações no mês a unidade não é marcada"));
    lblMinimo->setBuddy(minimo_);
    soMarcadas_ = new QCheckBox(QStringLiteral("Só os &fora da faixa"), this);
    soMarcadas_->setObjectName(QStringLiteral("chkSoMarcadas"));
    faixa->addWidget(lblDesvios);
    faixa->addWidget(desvios_);
    faixa->addSpacing(16);
    faixa->addWidget(lblMinimo);
    faixa->addWidget(minimo_);
    faixa->addSpacing(16);
    faixa->addWidget(soMarcadas_);
    faixa->addStretch(1);
    layout->addLayout(faixa);

    // The eleven labels are in column order. preenche builds each row in the same order and
    // reaches the Unidade, Indicador and Tendencia columns by those indices.
    modelo_ = new QStandardItemModel(0, Colunas, this);
    modelo_->setHorizontalHeaderLabels({QStringLiteral("Nível"), QStringLiteral("Unidade"), QStringLiteral("Indicador"),
                                        QStringLiteral("Mês"), QStringLiteral("Valor"), QStringLiteral("Casos"),
                                        QStringLiteral("Mediana ant."), QStringLiteral("Faixa"), QStringLiteral("Gestor no mês"),
                                        QStringLiteral("Marca"), QStringLiteral("Tendência")});
    tabela_ = new QTableView(this);
    tabela_->setObjectName(QStringLiteral("gridIndicadores"));
    tabela_->setModel(modelo_);
    // The delegate is parented to the table, which owns it, and it draws only the Tendência
    // column.
    tabela_->setItemDelegateForColumn(Tendencia, new TendenciaDelegate(tabela_));
    tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela_->setAlternatingRowColors(true);
    tabela_->verticalHeader()->setVisible(false);
    tabela_->verticalHeader()->setDefaultSectionSize(20);
    tabela_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tabela_, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    planilha_ = new QPushButton(QStringLiteral("Salvar planilha"), this);
    planilha_->setObjectName(QStringLiteral("btnPlanilha"));
    planilha_->setToolTip(QStringLiteral("Uma linha por unidade, mês e indicador, com as referências e a marca (.xlsx ou .csv)"));
    pdf_ = new QPushButton(QStringLiteral("Salvar PDF"), this);
    pdf_->setObjectName(QStringLiteral("btnPdfIndicadores"));
    botoes->addWidget(planilha_);
    botoes->addWidget(pdf_);
    layout->addLayout(botoes);

    // Both spin boxes re-mark the loaded data without a new read. The checkbox only rebuilds the
    // rows.
    connect(desvios_, &QDoubleSpinBox::valueChanged, this, [this] { mudouRegra(); });
    connect(minimo_, &QSpinBox::valueChanged, this, [this] { mudouRegra(); });
    connect(soMarcadas_, &QCheckBox::toggled, this, [this] { preenche(); });
    connect(planilha_, &QPushButton::clicked, this, [this] { salvarPlanilha(); });
    connect(pdf_, &QPushButton::clicked, this, [this] { salvarPdf(); });
}

// The error is shown but not rethrown. Because carregado stays false after a failure, the next
// show tries the read again.
void IndicadoresPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!carregado()) {
        try {
            carrega();
        } catch (const std::exception& ex) {
            hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
        }
    }
}

// The cursor is restored on both paths. The exception goes back to the caller, which shows it. The
// rule uses the spin boxes' current values.
void IndicadoresPage::carrega() {
    if (carregado()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Regra regra;
        regra.desvios = desvios_->value();
        regra.minimoInternacoes = minimo_->value();
        ind_ = leIndicadores(session_, selecao_, regra);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    preenche();
}

// Does nothing before the data is loaded. It starts from the loaded rule so fields other than
// these two are kept, re-marks ind_ in place and redraws.
void IndicadoresPage::mudouRegra() {
    if (!carregado()) return;
    Regra regra = ind_->regra;
    regra.desvios = desvios_->value();
    regra.minimoInternacoes = minimo_->value();
    reaplica(*ind_, regra);
    preenche();
}

// The model is cleared even when nothing is loaded. The summary label is rich text, so every
// inserted text is HTML-escaped.
void IndicadoresPage::preenche() {
    modelo_->removeRows(0, modelo_->rowCount());
    if (!carregado()) return;
    const Indicadores& ind = *ind_;
    // This counts the values out of the band in every month, not only in the month each row shows.
    const std::size_t fora = ind.marcadas(Marca::Acima) + ind.marcadas(Marca::Abaixo);
    const QString periodo = ind.meses.empty() ? QStringLiteral("nenhum mês carregado")
                                              : qs(painel::mesAno(ind.meses.front()) + " a " + painel::mesAno(ind.meses.back()));
    resumo_->setText(QStringLiteral("<b>Indicadores - %1</b><br>%2<br>%3; %4 valores fora da faixa em todos os meses.")
                         .arg(periodo.toHtmlEscaped(), qs(ind.selecao).toHtmlEscaped(),
                              qs(textoDaRegra(ind.regra)).toHtmlEscaped(), QString::number(fora)));
    for (const Serie& s : ind.series) {
        // Each row shows the series' last figure, so every series is taken to hold at least one.
        // With the checkbox on, series whose last figure is not marked are skipped.
        const Figura& f = s.figuras.back();
        const bool marcada = f.marca == Marca::Acima || f.marca == Marca::Abaixo;
        if (soMarcadas_->isChecked() && !marcada) continue;
        const indicadores::Indicador& i = s.indicador;
        // A dash stands for a value that does not exist: the previous median when the band has no
        // months, or the manager's figure when there is none.
        auto opcional = [&](bool existe, double v) { return existe ? qs(textoDoValor(i, v)) : QStringLiteral("-"); };
        QList<QStandardItem*> linha{
            item(qs(std::string(textoDoNivel(s.unidade.nivel)))),
            item(qs(s.unidade.chave() + (s.unidade.nome.empty() ? std::string() : " - " + s.unidade.nome))),
            item(qs(i.nome())),
            item(qs(painel::mesAno(f.cmpt))),
            item(qs(textoDoValor(i, f.valor)), true),
            item(QString::number(f.casos), true),
            item(opcional(f.faixa.meses > 0, f.faixa.mediana), true),
            item(f.faixa.definida ? qs(textoDoValor(i, f.faixa.minimo) + " a " + textoDoValor(i, f.faixa.maximo))
                                  : QStringLiteral("-"),
                 true),
            item(opcional(f.gestor.has_value(), f.gestor.value_or(0)), true),
            item(qs(std::string(textoDaMarca(f.marca)))),
            item(QString()),
        };
        // The trend data holds every figure, oldest first. The tooltip lists each month with its
        // value.
        QVariantList pontos;
        for (const Figura& g : s.figuras) pontos.push_back(g.valor);
        linha[Tendencia]->setData(pontos, kPontos);
        linha[Tendencia]->setData(marcada, kForaDaFaixa);
        QStringList dica;
        for (const Figura& g : s.figuras) dica << qs(painel::mesAno(g.cmpt) + ": " + textoDoValor(i, g.valor));
        linha[Tendencia]->setToolTip(dica.join(QLatin1Char('\n')));
        // Every cell of a marked row gets the marked background.
        if (marcada)
            for (QStandardItem* c : linha) c->setBackground(kFundoMarcado);
        modelo_->appendRow(linha);
    }
    tabela_->resizeColumnsToContents();
    // After fitting the contents, the unit column is capped at 260 px and the indicator column at
    // 250 px, and the trend column gets a fixed 100 px.
    tabela_->setColumnWidth(Unidade, std::min(tabela_->columnWidth(Unidade), 260));
    tabela_->setColumnWidth(Indicador, std::min(tabela_->columnWidth(Indicador), 250));
    tabela_->setColumnWidth(Tendencia, 100);
    planilha_->setEnabled(true);
    pdf_->setEnabled(true);
}

// preencheTabela gets the whole loaded data, not the checkbox filter. An empty name means the user
// cancelled, and writing errors are shown as a message.
void IndicadoresPage::salvarPlanilha() {
    if (!carregado()) return;
    QString name = nomeParaPlanilha(QDir::home().filePath(QStringLiteral("indicadores.xlsx")));
    if (name.isEmpty()) return;
    name = comExtensao(name, QStringLiteral(".xlsx"));
    try {
        reports::DataTable t;
        preencheTabela(*ind_, t);
        exporting::writeSpreadsheet(t, name.toStdString());
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

// relatorio is built from the whole loaded data, not from the rows on screen.
void IndicadoresPage::salvarPdf() {
    if (!carregado()) return;
    QString name = nomeParaPdf(QDir::home().filePath(QStringLiteral("indicadores.pdf")));
    if (name.isEmpty()) return;
    name = comExtensao(name, QStringLiteral(".pdf"));
    try {
        render::writePdf(relatorio(*ind_), name);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

} // namespace zav::app
