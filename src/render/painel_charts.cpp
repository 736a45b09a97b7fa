#include "render/painel_charts.hpp"

#include "error.hpp"
#include "shell/format.hpp"
#include "shell/money.hpp"
#include "util/files.hpp"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QValueAxis>

#include <cmath>
#include <functional>
#include <memory>

namespace zav::render {

namespace {

QString u8(const std::string& s) { return QString::fromStdString(s); }

QStringList meses(const painel::Painel& p) {
    QStringList l;
    for (const auto& m : p.meses) l << u8(painel::mesAno(m.cmpt));
    return l;
}

QString curto(const std::string& s, int letras) {
    QString t = u8(s);
    if (t.size() > letras) t = t.left(letras - 1) + QStringLiteral("…");
    return t;
}

QString nomeHospital(const painel::Hospital& h) {
    return u8(h.cnes) + QStringLiteral(" ") + curto(h.nome, 16) + QStringLiteral(" (") + u8(h.gestor) + QStringLiteral(")");
}

// An error code with its description, as its bar's category.
QString nomeErro(const painel::TaxaErro& e) { return u8(e.codigo) + QStringLiteral(" ") + curto(e.descricao, 24); }

// How a chart writes the figure of one of its bars.
using Formato = std::function<QString(double)>;

QString inteiro(double v) { return u8(shell::fmt::integer(static_cast<std::int64_t>(std::llround(v)))); }
QString reais(double v) { return u8(shell::fmt::amount(shell::Money::fromDouble(v))); }
QString percentual(double v) { return u8(shell::fmt::number(v, 2)); }

// The figure of every bar, written by the chart's own text items: the series' own labels write
// a number of significant digits ("1.961.887,1"), and side by side the labels of two close bars
// run into each other. A vertical bar carries its figure upright above it, within its own bar's
// breadth; a horizontal bar to its right, the figures of a category's bars together ("12,50 /
// 8,33", a line's height is more than a thin bar's). Where the plot has no room left, the figure
// goes inside the end of its bar, in white. Placed again whenever the plot area changes.
void rotulosDasBarras(QChart* chart, QAbstractBarSeries* series, bool horizontal, const Formato& formato) {
    struct Rotulo {
        QGraphicsSimpleTextItem* item;
        double meio;   // along the category axis (categories are at 0, 1, 2, ...)
        double valor;  // where the bar (the longest of the category's, for a joined figure) ends
    };
    auto rotulos = std::make_shared<std::vector<Rotulo>>();
    QFont fonte(QStringLiteral("Liberation Sans"));
    fonte.setPointSizeF(7);
    const auto sets = series->barSets();
    const int n = static_cast<int>(sets.size());
    const double largura = series->barWidth();
    auto rotulo = [&](const QString& texto, double meio, double valor) {
        auto* item = new QGraphicsSimpleTextItem(texto, chart);
        item->setFont(fonte);
        item->setZValue(10);
        if (!horizontal) item->setRotation(-90);
        rotulos->push_back({item, meio, valor});
    };
    if (horizontal && n > 1) {
        for (int i = 0; i < sets.front()->count(); ++i) {
            QString texto;
            double maior = 0;
            for (int k = 0; k < n; ++k) {
                texto += (k ? QStringLiteral(" / ") : QString()) + formato(sets[k]->at(i));
                maior = std::max(maior, sets[k]->at(i));
            }
            rotulo(texto, i, maior);
        }
    } else {
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < sets[k]->count(); ++i)
                rotulo(formato(sets[k]->at(i)), i - largura / 2 + largura / n * (k + 0.5), sets[k]->at(i));
    }
    auto posiciona = [chart, series, horizontal, rotulos] {
        const QRectF area = chart->plotArea();
        for (const Rotulo& r : *rotulos) {
            const double meio = r.meio;
            const QPointF fim = chart->mapToPosition(horizontal ? QPointF(r.valor, meio) : QPointF(meio, r.valor), series);
            const QRectF caixa = r.item->boundingRect();  // unrotated: width along the text
            constexpr double kFolga = 3;
            bool dentro;
            if (horizontal) {
                dentro = fim.x() + kFolga + caixa.width() > area.right();
                const double x = dentro ? fim.x() - kFolga - caixa.width() : fim.x() + kFolga;
                r.item->setPos(x, fim.y() - caixa.height() / 2);
            } else {
                dentro = fim.y() - kFolga - caixa.width() < area.top();
                // Turned upright, the text runs up from its position and its height lies to the right.
                const double base = dentro ? fim.y() + kFolga + caixa.width() : fim.y() - kFolga;
                r.item->setPos(fim.x() - caixa.height() / 2, base);
            }
            r.item->setBrush(dentro ? QColor(Qt::white) : QColor(Qt::black));
            r.item->setVisible(area.isValid());
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, posiciona);
    posiciona();
}

QBarSet* conjunto(const QString& nome, QColor cor) {
    auto* s = new QBarSet(nome);
    s->setColor(cor);
    s->setBorderColor(cor.darker(120));
    return s;
}

// Bars over categories: vertical, or horizontal (long category names).
// Each bar carries its figure (a printed bulletin has no tooltips), as `formato` writes it.
QChart* barras(const QString& titulo, const QStringList& categorias, const QList<QBarSet*>& sets, bool horizontal,
               const QString& formatoEixo, const Formato& formato) {
    auto* chart = new QChart;
    chart->setTitle(titulo);
    QFont f = chart->titleFont();
    f.setBold(true);
    f.setPointSizeF(11);
    chart->setTitleFont(f);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Figures as Portuguese writes them: "501,25".
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setLocalizeNumbers(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setVisible(sets.size() > 1);
    QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->setLabelsVisible(false);
    // Two bars of a category side by side, each broad enough for its upright figure.
    series->setBarWidth(sets.size() > 1 ? 0.8 : 0.6);
    double maior = 0;
    for (auto* s : sets) {
        series->append(s);
        for (int i = 0; i < s->count(); ++i) maior = std::max(maior, s->at(i));
    }
    chart->addSeries(series);
    auto* cat = new QBarCategoryAxis;
    cat->append(categorias);
    // The names are shortened here already; the axis's own cutting left whole names as "…".
    cat->setTruncateLabels(false);
    if (horizontal) {
        QFont lf = cat->labelsFont();
        lf.setPointSizeF(8);
        cat->setLabelsFont(lf);
    }
    auto* val = new QValueAxis;
    val->setLabelFormat(formatoEixo);
    // Room beyond the largest bar for its figure.
    val->setRange(0, maior > 0 ? maior * (horizontal ? 1.35 : 1.25) : 1);
    val->applyNiceNumbers();
    chart->addAxis(cat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(val, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(cat);
    series->attachAxis(val);
    rotulosDasBarras(chart, series, horizontal, formato);
    return chart;
}

const QColor kAzul(0x2e, 0x6d, 0xa4), kVermelho(0xc0, 0x39, 0x2b), kVerde(0x27, 0x8a, 0x4a), kLaranja(0xe6, 0x7e, 0x22),
    kCinza(0x8c, 0x8c, 0x8c);

} // namespace

QString tituloGrafico(const painel::Painel& p, Grafico g) {
    const QString ultimo = u8(painel::mesAno(p.ultimo()));
    switch (g) {
    case Grafico::Aihs: return QString::fromUtf8("AIHs aprovadas e rejeitadas por mês");
    case Grafico::Valores: return QString::fromUtf8("Valor aprovado por mês (R$): SH e SP");
    case Grafico::Erros: return QString::fromUtf8("Rejeição por código de erro (%): ") + ultimo +
                                QString::fromUtf8(" e média anterior");
    case Grafico::Hospitais: return QString::fromUtf8("Dez hospitais de maior valor aprovado em ") + ultimo + " (R$)";
    }
    return {};
}

QChart* criaGrafico(const painel::Painel& p, Grafico g) {
    switch (g) {
    case Grafico::Aihs: {
        auto* a = conjunto(QStringLiteral("Aprovadas"), kAzul);
        auto* r = conjunto(QStringLiteral("Rejeitadas"), kVermelho);
        for (const auto& m : p.meses) {
            *a << static_cast<double>(m.aprovadas);
            *r << static_cast<double>(m.rejeitadas);
        }
        return barras(tituloGrafico(p, g), meses(p), {a, r}, false, QStringLiteral("%.0f"), inteiro);
    }
    case Grafico::Valores: {
        auto* sh = conjunto(QStringLiteral("SH"), kVerde);
        auto* sp = conjunto(QStringLiteral("SP"), kLaranja);
        for (const auto& m : p.meses) {
            *sh << m.valorSH.toDouble();
            *sp << m.valorSP.toDouble();
        }
        return barras(tituloGrafico(p, g), meses(p), {sh, sp}, false, QStringLiteral("%.0f"), reais);
    }
    case Grafico::Erros: {
        auto* u = conjunto(u8(painel::mesAno(p.ultimo())), kVermelho);
        auto* m = conjunto(QString::fromUtf8("Média dos meses anteriores"), kCinza);
        QStringList codigos;
        // Highest rate on top: a horizontal bar axis starts at the bottom.
        for (auto it = p.erros.rbegin(); it != p.erros.rend(); ++it) {
            codigos << nomeErro(*it);
            *u << it->taxaUltimo;
            *m << it->mediaAnteriores;
        }
        return barras(tituloGrafico(p, g), codigos, {u, m}, true, QStringLiteral("%.1f"), percentual);
    }
    case Grafico::Hospitais: {
        auto* v = conjunto(QString::fromUtf8("Valor aprovado"), kAzul);
        QStringList nomes;
        // Largest on top: a horizontal bar axis starts at the bottom.
        for (auto it = p.maiores.rbegin(); it != p.maiores.rend(); ++it) {
            nomes << nomeHospital(*it);
            *v << it->valor.toDouble();
        }
        return barras(tituloGrafico(p, g), nomes, {v}, true, QStringLiteral("%.0f"), reais);
    }
    }
    return nullptr;
}

QString textoDoPonto(const painel::Painel& p, Grafico g, int serie, int i) {
    auto valido = [](int i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; };
    switch (g) {
    case Grafico::Aihs:
        if (!valido(i, p.meses.size())) break;
        return u8(painel::mesAno(p.meses[i].cmpt)) + (serie == 0 ? QStringLiteral(" - Aprovadas: ") : QStringLiteral(" - Rejeitadas: ")) +
               u8(shell::fmt::integer(serie == 0 ? p.meses[i].aprovadas : p.meses[i].rejeitadas));
    case Grafico::Valores:
        if (!valido(i, p.meses.size())) break;
        return u8(painel::mesAno(p.meses[i].cmpt)) + (serie == 0 ? QStringLiteral(" - SH: ") : QStringLiteral(" - SP: ")) +
               u8(shell::fmt::money(serie == 0 ? p.meses[i].valorSH : p.meses[i].valorSP));
    case Grafico::Erros: {
        // The bars run from the lowest rate (index 0) to the highest.
        const int k = static_cast<int>(p.erros.size()) - 1 - i;
        if (!valido(k, p.erros.size())) break;
        const auto& e = p.erros[k];
        return u8(e.codigo + " " + e.descricao) + QStringLiteral(" - ") +
               (serie == 0 ? u8(painel::mesAno(p.ultimo())) + QStringLiteral(": ") + u8(shell::fmt::number(e.taxaUltimo)) +
                                 QString::fromUtf8(" % (") + u8(shell::fmt::integer(e.aihsUltimo)) + QStringLiteral(" AIHs)")
                           : QString::fromUtf8("média anterior: ") + u8(shell::fmt::number(e.mediaAnteriores)) + QStringLiteral(" %"));
    }
    case Grafico::Hospitais: {
        // The bars run from the smallest (index 0) to the largest.
        const int k = static_cast<int>(p.maiores.size()) - 1 - i;
        if (!valido(k, p.maiores.size())) break;
        const auto& h = p.maiores[k];
        return u8(h.cnes + " - " + h.nome + " (" + h.gestor + "): ") + u8(shell::fmt::money(h.valor));
    }
    }
    return {};
}

namespace {

void desenhaGrafico(QChart* chart, QPainter& painter, const QRectF& area) {
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), area.size()));
    scene.setSceneRect(QRectF(QPointF(0, 0), area.size()));
    scene.render(&painter, area, scene.sceneRect());
    scene.removeItem(chart);
}

// The panel's title lines and its four charts in two rows of two, filling `size` (pixels of
// the painter's logical coordinates).
void desenhaPainel(const painel::Painel& p, QPainter& painter, QSizeF size) {
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(static_cast<int>(size.height() / 40));
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(Qt::black);
    const double linha = size.height() / 28;
    const QString periodo = p.meses.empty() ? QString::fromUtf8("nenhum mês carregado")
                                            : u8(painel::mesAno(p.meses.front().cmpt)) + QStringLiteral(" a ") +
                                                  u8(painel::mesAno(p.ultimo()));
    painter.drawText(QRectF(0, 0, size.width(), linha), Qt::AlignCenter,
                     QString::fromUtf8("Painel mensal - ") + periodo);
    f.setBold(false);
    f.setPixelSize(static_cast<int>(size.height() / 55));
    painter.setFont(f);
    painter.drawText(QRectF(0, linha, size.width(), linha * 0.8), Qt::AlignCenter, u8(p.selecao));
    const double top = linha * 1.9;
    const double w = size.width() / 2, h = (size.height() - top) / 2;
    for (std::size_t i = 0; i < kGraficos.size(); ++i) {
        std::unique_ptr<QChart> chart(criaGrafico(p, kGraficos[i]));
        desenhaGrafico(chart.get(), painter, QRectF((i % 2) * w, top + (i / 2) * h, w, h));
    }
}

} // namespace

QImage imagemGrafico(QChart* chart, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    desenhaGrafico(chart, painter, QRectF(QPointF(0, 0), size));
    return image;
}

QImage imagemPainel(const painel::Painel& p, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    desenhaPainel(p, painter, size);
    return image;
}

void gravaPng(const QImage& image, const QString& file) {
    util::writeFileThroughTemporary(file.toStdString(), [&](const std::filesystem::path& tmp) {
        if (!image.save(QString::fromStdString(tmp.string()), "PNG"))
            throw Error("Não foi possível gravar a imagem " + file.toStdString());
    });
}

void gravaPainelPdf(const painel::Painel& p, const QString& file) {
    util::writeFileThroughTemporary(file.toStdString(), [&](const std::filesystem::path& tmp) {
        QPdfWriter writer(QString::fromStdString(tmp.string()));
        writer.setResolution(150);
        writer.setTitle(QString::fromUtf8("Painel mensal"));
        writer.setCreator(QStringLiteral("ZAVDTS"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                         QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) throw Error("Não foi possível gravar o PDF: " + file.toStdString());
        // Laid out on a canvas of screen proportions, scaled to the page.
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        const QSizeF canvas(1600, 1600.0 * page.height() / page.width());
        painter.scale(page.width() / canvas.width(), page.height() / canvas.height());
        desenhaPainel(p, painter, canvas);
        painter.end();
    });
}

} // namespace zav::render
