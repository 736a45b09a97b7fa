// The alerts printed and as spreadsheet rows.
#include "alertas/alertas.hpp"

#include "painel/painel.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/dates.hpp"
#include "shell/format.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace zav::alertas {

namespace {

constexpr const char* kTitulo = "ALERTAS DE AUDITORIA";
constexpr double kLinha = 14;

struct Coluna {
    const char* titulo;
    double largura;
    reports::Align align;
};

// The columns of an admission's line.
// The columns of an admission's line, wide enough for their longest value (13-digit AIH, dates,
// "R$ 99.999,99") and their bold title.
constexpr std::array<Coluna, 10> kColunas = {{{"Mês", 60, reports::Align::Left},
                                              {"Gestor", 80, reports::Align::Left},
                                              {"CNES", 58, reports::Align::Left},
                                              {"Hospital", 210, reports::Align::Left},
                                              {"AIH", 104, reports::Align::Left},
                                              {"Paciente", 70, reports::Align::Left},
                                              {"Internação", 86, reports::Align::Left},
                                              {"Saída", 80, reports::Align::Left},
                                              {"Procedimento", 100, reports::Align::Left},
                                              {"Valor", 100, reports::Align::Right}}};
constexpr double kEspaco = 6;

// Gives one admission's values in the order of kColunas: month as month and year, dates
// day-month-year through reports::dataDMA, value as money text. Any change to the columns must
// keep both in step.
std::array<std::string, 10> textos(const Internacao& i) {
    return {painel::mesAno(i.cmpt), i.gestor,           i.cnes,
            i.hospital,             i.numeroAih,        i.iniciais,
            reports::dataDMA(i.internacao), reports::dataDMA(i.saida), i.procedimento,
            shell::fmt::money(i.valor)};
}

// Heading of the n-th alert, numbered from 1 like the spreadsheet's "Alerta" column, e.g. "2. AIH
// duplicada - gestor / CNES - hospital name".
std::string cabecalhoDoAlerta(std::size_t n, const Alerta& a) {
    return std::to_string(n) + ". " + nomeDoTipo(a.tipo) + " - " + a.gestor + " / " + a.cnes + " - " + a.hospital;
}

// K is shown with one decimal digit, in the page header and in the spreadsheet's description of
// the run.
std::string textoK(double k) { return shell::fmt::number(k, 1); }

// The text in lines that fit `largura`, broken between words (a word longer than a line is cut
// into pieces that fit).
std::vector<std::string> linhasDe(const std::string& texto, double largura, const reports::Font& f) {
    std::vector<std::string> out;
    std::string linha;
    std::size_t i = 0;
    while (i < texto.size()) {
        // A word ends at the next space or at the end of the text. Two spaces in a row give an
        // empty word, which joins the line as an extra space.
        const std::size_t fim = std::min(texto.find(' ', i), texto.size());
        std::string palavra = texto.substr(i, fim - i);
        // This skips the space. After the last word, i passes the text's size and the loop ends.
        i = fim + 1;
        const std::string junto = linha.empty() ? palavra : linha + " " + palavra;
        // The word still fits beside what the line already has, so it keeps gathering words.
        if (reports::larguraTexto(junto, f) <= largura) {
            linha = junto;
            continue;
        }
        // The line is full: it is emitted and the word starts a new line.
        if (!linha.empty()) out.push_back(std::move(linha));
        linha.clear();
        // A word wider than a whole line is cut by cortaTexto into pieces, each its own line. The
        // piece that is left starts the next line.
        while (reports::larguraTexto(palavra, f) > largura) {
            std::string parte = reports::cortaTexto(palavra, largura, f);
            palavra.erase(0, parte.size());
            out.push_back(std::move(parte));
        }
        linha = std::move(palavra);
    }
    // An empty text still yields one empty line, so a band sized from the result never gets zero
    // height.
    if (!linha.empty() || out.empty()) out.push_back(std::move(linha));
    return out;
}

} // namespace

// About rows first describe the run (month, selection, the long-stay rule, counts). Then each
// admission of each alert becomes a row carrying its alert's number, kind and description.
std::shared_ptr<reports::DataTable> tabela(const Resultado& r) {
    auto t = std::make_shared<reports::DataTable>();
    t->about = {{"Relatório", "Alertas de auditoria"},
                {"Competência", painel::mesAno(r.cmpt)},
                {"Seleção", r.selecao},
                {"Permanência longa", "mais de " + textoK(r.opcoes.k) + " vezes a mediana do procedimento, de ao menos " +
                                          shell::fmt::integer(r.opcoes.minimoMediana) + " internações"},
                {"Internações do mês", shell::fmt::integer(r.internacoesDoMes)},
                {"Sem datas válidas", shell::fmt::integer(r.semDatas)}};
    using reports::ColumnType;
    t->setColumns({{"Alerta", ColumnType::Integer},
                   {"Tipo", ColumnType::Text},
                   {"Descrição", ColumnType::Text},
                   {"Competência", ColumnType::Text},
                   {"Gestor", ColumnType::Text},
                   {"CNES", ColumnType::Text},
                   {"Hospital", ColumnType::Text},
                   {"AIH", ColumnType::Text},
                   {"Paciente (iniciais)", ColumnType::Text},
                   {"Internação", ColumnType::Date},
                   {"Saída", ColumnType::Date},
                   {"Procedimento", ColumnType::Text},
                   {"Valor", ColumnType::Money}});
    // A date that is not a calendar date goes into the Date column as null instead of as text.
    auto data = [](const std::string& d) -> db::Value {
        if (shell::dataValida(d)) return d;
        return db::Null{};
    };
    // Alerts are numbered from 1 in the order of r.alertas, the same numbering relatorio() prints.
    // An alert with no admissions takes a number but adds no row.
    std::int64_t n = 0;
    for (const auto& a : r.alertas) {
        ++n;
        for (const auto& i : a.internacoes)
            t->append({n, std::string(nomeDoTipo(a.tipo)), a.descricao, painel::mesAno(i.cmpt), i.gestor, i.cnes, i.hospital,
                       i.numeroAih, i.iniciais, data(i.internacao), data(i.saida), i.procedimento, i.valor.toDouble()});
    }
    return t;
}

reports::PreparedReport relatorio(const Resultado& r) {
    using reports::Align;
    using reports::Band;
    using reports::Font;
    reports::PreparedReport rep;
    rep.title = "Alertas de auditoria - " + painel::mesAno(r.cmpt);
    rep.setup.orientation = reports::Orientation::Landscape;
    // This is the usable width after the page was set to landscape; every full-width text and rule
    // below uses it.
    const double largura = rep.setup.width();
    const Font normal{};
    const Font negrito{"Arial", 8, true};
    const Font titulo{"Arial", 11, true};

    reports::BandWriter w(rep);
    // Drawn on every page: title with the month, page number on the right, the selection line cut
    // to one line, column titles and a rule. Its height is 4*14+8 = 64, with the rule at y =
    // 40+14+2 = 56.
    w.pageHeader = [&](Band& b, int page) {
        b.setHeight(4 * kLinha + 8);
        b.text(0, 0, largura - 120, 18, std::string(kTitulo) + " - Competência: " + painel::mesAno(r.cmpt), titulo);
        b.text(largura - 120, 0, 120, 18, "Página " + std::to_string(page), normal, Align::Right);
        b.text(0, 18, largura, kLinha,
               reports::cortaTexto("Seleção: " + r.selecao + "   -   Permanência longa: mais de " + textoK(r.opcoes.k) +
                                       " vezes a mediana",
                                   largura, normal),
               normal);
        double x = 0;
        const double y = 18 + kLinha + 8;
        for (const auto& c : kColunas) {
            b.text(x, y, c.largura, kLinha, c.titulo, negrito, c.align);
            x += c.largura + kEspaco;
        }
        b.line(0, y + kLinha + 2, largura, y + kLinha + 2);
    };

    // One band is reused for every placement, so each use begins with reset() and a new height.
    Band banda;
    if (r.alertas.empty()) {
        banda.reset(kLinha * 2);
        banda.text(0, kLinha / 2, largura, kLinha, "Nenhum alerta na seleção.", negrito);
        w.place(banda);
    }
    std::size_t n = 0;
    for (const auto& a : r.alertas) {
        ++n;
        const auto cabecalho = linhasDe(cabecalhoDoAlerta(n, a), largura, negrito);
        // The description is indented by 12 and wrapped to the width left over.
        const auto descricao = linhasDe(a.descricao, largura - 12, normal);
        // Height is one line per heading and description line plus a 6-point top margin. One
        // heading line and two description lines give 3*14+6 = 48.
        banda.reset(kLinha * static_cast<double>(cabecalho.size() + descricao.size()) + 6);
        banda.keepWithNext = kLinha;
        double y = 6;
        for (const auto& l : cabecalho) banda.text(0, y, largura, kLinha, l, negrito), y += kLinha;
        for (const auto& l : descricao) banda.text(12, y, largura - 12, kLinha, l, normal), y += kLinha;
        w.place(banda);
        for (const auto& i : a.internacoes) {
            banda.reset(kLinha);
            double x = 0;
            const auto t = textos(i);
            for (std::size_t c = 0; c < kColunas.size(); ++c) {
                // Each value is cut to its column's width so it cannot run into the next column.
                // Every column advances x by its width plus kEspaco.
                banda.text(x, 0, kColunas[c].largura, kLinha, reports::cortaTexto(t[c], kColunas[c].largura, normal), normal,
                           kColunas[c].align);
                x += kColunas[c].largura + kEspaco;
            }
            w.place(banda);
        }
        // Salto lists only some of the hospital's admissions (Opcoes::evidenciasSalto); the rest
        // are counted on one line, in singular or plural.
        if (a.outras > 0) {
            banda.reset(kLinha);
            banda.text(0, 0, largura, kLinha,
                       "... e mais " + shell::fmt::integer(a.outras) +
                           (a.outras == 1 ? " internação do hospital no mês" : " internações do hospital no mês"),
                       normal);
            w.place(banda);
        }
    }

    // The count of each kind, and what could not be judged.
    std::map<Tipo, std::int64_t> porTipo;
    // operator[] adds a zero entry for kinds that have no alert, so the summary below reads 0 for
    // them.
    for (const auto& a : r.alertas) ++porTipo[a.tipo];
    // Seven lines leave room for the rule at 6, the totals line at 10, and the four kind lines
    // ending at 10+4*14+14 = 80.
    banda.reset(kLinha * 7);
    banda.line(0, 6, largura, 6);
    double y = 10;
    banda.text(0, y, largura, kLinha,
               "Internações do mês na seleção: " + shell::fmt::integer(r.internacoesDoMes) +
                   "   -   sem datas válidas (não avaliadas): " + shell::fmt::integer(r.semDatas),
               negrito);
    // The kinds are listed in a fixed order, so each one appears even with a count of zero.
    for (Tipo t : {Tipo::Sobreposicao, Tipo::AihDuplicada, Tipo::PermanenciaLonga, Tipo::Salto}) {
        y += kLinha;
        banda.text(0, y, 300, kLinha, nomeDoTipo(t), normal);
        banda.text(300, y, 80, kLinha, shell::fmt::integer(porTipo[t]), normal, Align::Right);
    }
    w.place(banda);
    w.finish();
    // The rows of tabela() travel with the printed report, so its spreadsheet export carries the
    // same alerts and numbering.
    rep.data = tabela(r);
    return rep;
}

} // namespace zav::alertas
