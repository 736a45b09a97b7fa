#pragma once
// The monthly panel drawn with Qt Charts: each of its four charts on its own (for the window,
// where the charts live in views, and for saving one chart), and the whole panel (its title,
// the selection and the four charts in a grid) for a PNG image or an A4 landscape PDF.
// Needs a QApplication (charts are graphics widgets).
#include "painel/painel.hpp"

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

class QChart;
class QPainter;
class QRectF;

namespace zav::render {

enum class Grafico { Aihs, Valores, Erros, Hospitais };
inline const std::vector<Grafico> kGraficos = {Grafico::Aihs, Grafico::Valores, Grafico::Erros, Grafico::Hospitais};

// The chart's title, as shown above it ("AIHs aprovadas e rejeitadas por mês", ...).
QString tituloGrafico(const painel::Painel& p, Grafico g);
// A new chart of the panel's figures; the caller owns it.
QChart* criaGrafico(const painel::Painel& p, Grafico g);
// The figure of one bar as its tooltip shows it ("03/2012 - Aprovadas: 1.234").
QString textoDoPonto(const painel::Painel& p, Grafico g, int serie, int indice);

// A chart drawn alone into an image of the given size.
QImage imagemGrafico(QChart* chart, QSize size);
// The whole panel drawn into an image of the given size.
QImage imagemPainel(const painel::Painel& p, QSize size = QSize(1600, 1100));

// Files appear under their names only when complete; failures raise zav::Error with the file.
void gravaPng(const QImage& image, const QString& file);
void gravaPainelPdf(const painel::Painel& p, const QString& file);

} // namespace zav::render
