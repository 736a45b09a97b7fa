#include "render/painel_charts.hpp"

#include "error.hpp"
#include "shell/format.hpp"
#include "util/files.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QValueAxis>

namespace zav::render {

namespace {

QString u8(const std::string& s) { return QString::fromStdString(s); }

QStringList meses(const painel::Painel& p) {
    QStringList l;
    for (const auto& m : p.meses) l << u8(painel::mesAno(m.cmpt));
    return l;
}

QString nomeHospital(const painel::Hospital& h) {
    QString nome = u8(h.nome);
    if (nome.size() > 28) nome = nome.left(27) + QStringLiteral("…");
    return u8(h.cnes) + QStringLiteral(" ") + nome + QStringLiteral(" (") + u8(h.gestor) + QStringLiteral(")");
}

QBarSet* conjunto(const QString& nome, QColor cor) {
    auto* s = new QBarSet(nome);
    s->setColor(cor);
    s->setBorderColor(cor.darker(120));
    return s;
}

// Bars over categories: vertical, or horizontal (long category names).
// Each bar carries its figure (a printed bulletin has no tooltips), with `digitos` significant
// digits.
QChart* barras(const QString& titulo, const QStringList& categorias, const QList<QBarSet*>& sets, bool horizontal,
               const QString& formatoEixo, int digitos) {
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
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(digitos);
    double maior = 0;
    for (auto* s : sets) {
        s->setLabelColor(Qt::black);
        QFont lf = s->labelFont();
        lf.setPointSizeF(7);
        s->setLabelFont(lf);
        series->append(s);
        for (int i = 0; i < s->count(); ++i) maior = std::max(maior, s->at(i));
    }
    chart->addSeries(series);
    auto* cat = new QBarCategoryAxis;
    cat->append(categorias);
    auto* val = new QValueAxis;
    val->setLabelFormat(formatoEixo);
    val->setRange(0, maior > 0 ? maior * 1.1 : 1);
    val->applyNiceNumbers();
    chart->addAxis(cat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(val, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(cat);
    series->attachAxis(val);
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
        return barras(tituloGrafico(p, g), meses(p), {a, r}, false, QStringLiteral("%.0f"), 12);
    }
    case Grafico::Valores: {
        auto* sh = conjunto(QStringLiteral("SH"), kVerde);
        auto* sp = conjunto(QStringLiteral("SP"), kLaranja);
        for (const auto& m : p.meses) {
            *sh << m.valorSH.toDouble();
            *sp << m.valorSP.toDouble();
        }
        return barras(tituloGrafico(p, g), meses(p), {sh, sp}, false, QStringLiteral("%.0f"), 15);
    }
    case Grafico::Erros: {
        auto* u = conjunto(u8(painel::mesAno(p.ultimo())), kVermelho);
        auto* m = conjunto(QString::fromUtf8("Média dos meses anteriores"), kCinza);
        QStringList codigos;
        for (const auto& e : p.erros) {
            codigos << u8(e.codigo);
            *u << e.taxaUltimo;
            *m << e.mediaAnteriores;
        }
        return barras(tituloGrafico(p, g), codigos, {u, m}, false, QStringLiteral("%.1f"), 3);
    }
    case Grafico::Hospitais: {
        auto* v = conjunto(QString::fromUtf8("Valor aprovado"), kAzul);
        QStringList nomes;
        // Largest on top: a horizontal bar axis starts at the bottom.
        for (auto it = p.maiores.rbegin(); it != p.maiores.rend(); ++it) {
            nomes << nomeHospital(*it);
            *v << it->valor.toDouble();
        }
        return barras(tituloGrafico(p, g), nomes, {v}, true, QStringLiteral("%.0f"), 15);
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
        if (!valido(i, p.erros.size())) break;
        const auto& e = p.erros[i];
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
