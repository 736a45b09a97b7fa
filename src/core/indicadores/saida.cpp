/*
 * Turns an Indicadores result into two outputs. preencheTabela fills a DataTable with one row per
 * series and month. relatorio builds a landscape PreparedReport whose data is that table and whose
 * pages are bands placed through a BandWriter: a page header with title, period, selection and
 * rule, then per unit a heading band with the column captions, then per series one band with its
 * latest figure and a trend line. Series are expected grouped by unit, since a heading is placed
 * whenever level, manager or code differs from the previous series.
 */
#include "indicadores/saida.hpp"

#include "painel/painel.hpp"
#include "reports/framework/band.hpp"
#include "shell/format.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zav::indicadores {

namespace {

using reports::Align;
using reports::Band;
using reports::Font;

const Font kFonteTitulo{"Arial", 11, true}, kSubtitulo{"Arial", 8}, kUnidade{"Arial", 9, true},
    kCabecalho{"Arial", 6.5, true}, kLinha{"Arial", 6.5};

// Absent values become Null, so the spreadsheet cell stays empty instead of showing a misleading
// 0.
db::Value opcional(bool existe, double v) { return existe ? db::Value(v) : db::Value(db::Null{}); }

// Column positions of the printed table (layout units), the trend line last.
// The longest indicator's name fits its column, the longest mark ("sem histórico") its own.
struct Colunas {
    static constexpr double indicador = 0, larguraIndicador = 450;
    // Each step is 62 units, a 60-wide column plus 2 of gap; the last column ends at 887, before
    // marca at 893. The order must match kCabecalhos and the valores array in relatorio, which are
    // indexed by the same position.
    static constexpr double numeros[] = {455, 517, 579, 641, 703, 765, 827};  // mês, valor, casos, mediana, mín, máx, gestor
    static constexpr double larguraNumero = 60;
    static constexpr double marca = 893, larguraMarca = 88;
    static constexpr double tendencia = 986;
};

// One caption per entry of Colunas::numeros; adding a column means adding it in both places and in
// valores.
const char* const kCabecalhos[] = {"Mês", "Valor", "Casos", "Mediana", "Mín.", "Máx.", "Gestor"};

// A small line of the series' figures, scaled to the box, with the last point marked.
void tendencia(Band& b, const Serie& s, double x, double y, double w, double h) {
    // With fewer than two figures there is no segment to draw, so neither the line nor the
    // last-point marker appears.
    if (s.figuras.size() < 2) return;
    double lo = s.figuras.front().valor, hi = lo;
    for (const Figura& f : s.figuras) lo = std::min(lo, f.valor), hi = std::max(hi, f.valor);
    // A flat series would divide by zero; faixa is then 1 and py puts every point at mid-height
    // instead.
    const double faixa = hi > lo ? hi - lo : 1;
    // Points are spread evenly over the width: five figures give four segments of w / 4 each.
    const double passo = w / static_cast<double>(s.figuras.size() - 1);
    // lo maps to the box bottom (y + h) and hi to its top (y). For lo 2, hi 6, y 1.5, h 10, the
    // value 4 lands at 1.5 + 10 - 5 = 6.5.
    auto py = [&](double v) { return y + h - (hi > lo ? (v - lo) / faixa * h : h / 2); };
    for (std::size_t i = 1; i < s.figuras.size(); ++i)
        b.line(x + passo * static_cast<double>(i - 1), py(s.figuras[i - 1].valor), x + passo * static_cast<double>(i),
               py(s.figuras[i].valor), 0.8);
    const double ux = x + w, uy = py(s.figuras.back().valor);
    // A 3 by 3 square centred on the last point, dark when it is inside the band, red for any
    // other mark.
    b.rect(ux - 1.5, uy - 1.5, 3, 3, s.figuras.back().marca == Marca::Dentro ? 0x333333 : 0xCC0000);
}

std::string textoOpcional(const Indicador& ind, bool existe, double v) { return existe ? textoDoValor(ind, v) : "-"; }

} // namespace

std::string textoDaRegra(const Regra& regra) {
    return "faixa: mediana dos meses anteriores ± " + shell::fmt::number(regra.desvios, 1) +
           " desvios robustos; marca a partir de " + shell::fmt::integer(regra.minimoInternacoes) + " casos no mês e " +
           std::to_string(regra.minimoMeses) + " meses de histórico";
}

std::string textoDoValor(const Indicador& ind, double valor) {
    // With no decimals the value is rounded to the nearest integer first: 12.5 prints as 13.
    return ind.casas() == 0 ? shell::fmt::integer(std::llround(valor)) : shell::fmt::number(valor, ind.casas());
}

void preencheTabela(const Indicadores& ind, reports::DataTable& t) {
    using reports::ColumnType;
    t.about = {{"Relatório", kTitulo}, {"Seleção", ind.selecao}};
    // The Competências line is only added when months exist, since front() and back() need a
    // non-empty vector.
    if (!ind.meses.empty())
        t.about.emplace_back("Competências", painel::mesAno(ind.meses.front()) + " a " + painel::mesAno(ind.meses.back()));
    t.about.emplace_back("Faixa", textoDaRegra(ind.regra));
    t.setColumns({{"Nível", ColumnType::Text},
                  {"Gestor", ColumnType::Text},
                  {"Código", ColumnType::Text},
                  {"Nome", ColumnType::Text},
                  {"Competência", ColumnType::Text},
                  {"Indicador", ColumnType::Text},
                  {"Valor", ColumnType::Number},
                  {"Casos", ColumnType::Integer},
                  {"Meses de histórico", ColumnType::Integer},
                  {"Mediana dos meses anteriores", ColumnType::Number},
                  {"Faixa mínima", ColumnType::Number},
                  {"Faixa máxima", ColumnType::Number},
                  {"Gestor no mês", ColumnType::Number},
                  {"Marca", ColumnType::Text}});
    for (const Serie& s : ind.series) {
        const std::string nome = s.indicador.nome();
        for (const Figura& f : s.figuras) {
            // The median needs only earlier months, but minimum and maximum need a defined band.
            // With history and no defined band, the row has a median and empty band cells.
            const bool temHistoria = f.faixa.meses > 0;
            t.append({db::Value(std::string(textoDoNivel(s.unidade.nivel))),
                      db::Value(s.unidade.gestor), db::Value(s.unidade.codigo), db::Value(s.unidade.nome),
                      db::Value(painel::mesAno(f.cmpt)), db::Value(nome), db::Value(f.valor), db::Value(f.casos),
                      db::Value(static_cast<std::int64_t>(f.faixa.meses)), opcional(temHistoria, f.faixa.mediana),
                      opcional(f.faixa.definida, f.faixa.minimo), opcional(f.faixa.definida, f.faixa.maximo),
                      opcional(f.gestor.has_value(), f.gestor.value_or(0)), db::Value(textoDaMarca(f.marca))});
        }
    }
}

reports::PreparedReport relatorio(const Indicadores& ind) {
    reports::PreparedReport rep;
    rep.title = kTitulo;
    rep.setup.orientation = reports::Orientation::Landscape;
    // The table goes into rep.data so the rows travel with the printed pages for spreadsheet
    // export.
    auto tabela = std::make_shared<reports::DataTable>();
    preencheTabela(ind, *tabela);
    rep.data = tabela;

    const double w = rep.setup.width();
    const std::string periodo = ind.meses.empty() ? std::string("nenhum mês carregado")
                                                  : painel::mesAno(ind.meses.front()) + " a " + painel::mesAno(ind.meses.back());
    reports::BandWriter out(rep);
    // The header lambda captures w, periodo and ind by reference, so it is only usable while this
    // function's locals are alive.
    out.pageHeader = [&](Band& b, int pagina) {
        // 44 holds the title (0 to 16), the selection (17 to 29), the rule (29 to 41) and the rule
        // line at 42.
        b.setHeight(44);
        b.text(0, 0, w - 80, 16, std::string(kTitulo) + " - " + periodo, kFonteTitulo);
        b.text(w - 80, 0, 80, 16, "Página " + std::to_string(pagina), kSubtitulo, Align::Right);
        b.text(0, 17, w, 12, reports::cortaTexto(ind.selecao, w, kSubtitulo), kSubtitulo);
        b.text(0, 29, w, 12, textoDaRegra(ind.regra), kSubtitulo);
        b.line(0, 42, w, 42, 0.5);
    };
    Band b;
    // With no series, one message band is placed and the loop below does nothing.
    if (ind.series.empty()) {
        b.reset(20);
        b.text(0, 4, w, 12, "Nenhuma internação na seleção.", kLinha);
        out.place(b);
    }
    // The previous unit is compared by level, manager and code only; a change of name alone does
    // not start a new heading.
    const Unidade* atual = nullptr;
    for (const Serie& s : ind.series) {
        if (!atual || atual->nivel != s.unidade.nivel || atual->gestor != s.unidade.gestor ||
            atual->codigo != s.unidade.codigo) {
            atual = &s.unidade;
            b.reset(34);
            // 13 equals the height of the indicator rows placed after this heading.
            b.keepWithNext = 13;
            const std::string titulo = std::string(textoDoNivel(s.unidade.nivel)) + ": " + s.unidade.chave() +
                                       (s.unidade.nome.empty() ? std::string() : " - " + s.unidade.nome);
            b.text(0, 4, w, 14, reports::cortaTexto(titulo, w, kUnidade), kUnidade);
            b.text(Colunas::indicador, 20, Colunas::larguraIndicador, 12, "Indicador", kCabecalho);
            for (std::size_t i = 0; i < std::size(kCabecalhos); ++i)
                b.text(Colunas::numeros[i], 20, Colunas::larguraNumero, 12, kCabecalhos[i], kCabecalho, Align::Right);
            b.text(Colunas::marca, 20, Colunas::larguraMarca, 12, "Marca", kCabecalho);
            b.text(Colunas::tendencia, 20, w - Colunas::tendencia, 12, "Tendência", kCabecalho);
            b.line(0, 33, w, 33, 0.5);
            out.place(b);
        }
        // Only the series' latest figure is printed in columns; the earlier months appear only in
        // the trend line.
        const Figura& f = s.figuras.back();
        const Indicador& i = s.indicador;
        b.reset(13);
        // The pink background is drawn before the texts so they are printed over it.
        if (f.marca == Marca::Acima || f.marca == Marca::Abaixo) b.rect(0, 0, w, 13, 0xF6D5D5);
        b.text(Colunas::indicador, 0, Colunas::larguraIndicador, 12,
               reports::cortaTexto(i.nome(), Colunas::larguraIndicador, kLinha), kLinha);
        // Same order as kCabecalhos and Colunas::numeros; the absent references print as "-".
        const std::string valores[] = {painel::mesAno(f.cmpt),
                                       textoDoValor(i, f.valor),
                                       shell::fmt::integer(f.casos),
                                       textoOpcional(i, f.faixa.meses > 0, f.faixa.mediana),
                                       textoOpcional(i, f.faixa.definida, f.faixa.minimo),
                                       textoOpcional(i, f.faixa.definida, f.faixa.maximo),
                                       textoOpcional(i, f.gestor.has_value(), f.gestor.value_or(0))};
        for (std::size_t k = 0; k < std::size(valores); ++k)
            b.text(Colunas::numeros[k], 0, Colunas::larguraNumero, 12, valores[k], kLinha, Align::Right);
        b.text(Colunas::marca, 0, Colunas::larguraMarca, 12, textoDaMarca(f.marca), kLinha);
        // The trend box starts 4 units into its column and leaves 6 spare at the right; at 10 high
        // from 1.5, it fits inside the 13-high row.
        tendencia(b, s, Colunas::tendencia + 4, 1.5, w - Colunas::tendencia - 10, 10);
        out.place(b);
    }
    out.finish();
    return rep;
}

} // namespace zav::indicadores
