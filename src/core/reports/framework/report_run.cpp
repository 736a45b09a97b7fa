#include "reports/framework/report_run.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "shell/format.hpp"
#include "util/utf8.hpp"

#include <algorithm>

namespace zav::reports {

std::string tituloImpresso(const std::string& caption) { return util::upperCase(caption); }

std::string textoCompetencia(const std::string& cmpt) {
    if (cmpt.size() < 6) return "Competência: " + cmpt;
    return "Competência: " + cmpt.substr(4, 2) + "/" + cmpt.substr(0, 4);
}

std::string dataDMA(const std::string& d) {
    const std::string s = trim(d);
    if (s.size() != 8) return s;
    return s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4);
}

void setCompetencia(db::Statement& st, const std::string& cmpt) {
    for (const auto& name : st.paramNames())
        if (name.find("CMPT") != std::string::npos) st.set(name, cmpt);
}

void setSelecao(db::Statement& st, const Selection& sel, const std::string& gestorParam, const std::string& munParam,
                const std::string& cnesParam) {
    auto set = [&](const std::string& name, const std::string& value) {
        if (!name.empty() && st.hasParam(name)) st.set(name, value);
    };
    set(gestorParam, "%");
    set(munParam, "%");
    set(cnesParam, "%");
    if (sel.gestor.chosen) {
        set(gestorParam, sel.gestor.code);
        if (sel.municipio.chosen) {
            set(munParam, sel.municipio.code);
            if (sel.hospital.chosen) set(cnesParam, sel.hospital.code);
        }
    }
}

namespace {
const Font kFonteCabecalho{"Arial", 10, true};
// The smallest size a centred text of the header shrinks to before it is cut.
constexpr double kMenorFonteCabecalho = 7;
// Room kept between a centred text and the texts at the ends of its line.
constexpr double kEspacoCabecalho = 8;

// A text centred on the page between the texts at the ends of its line: in the header's font
// while it fits there, else in a smaller one down to kMenorFonteCabecalho, else cut with the
// marker.
struct Centrado {
    std::string texto;
    Font fonte = kFonteCabecalho;
    double x = 0, w = 0;

    Centrado() = default;
    Centrado(const std::string& t, double width, double third, std::initializer_list<std::string_view> lados) {
        double lado = 0;
        for (std::string_view l : lados) lado = std::max(lado, larguraImpressa(l, kFonteCabecalho));
        // Short texts at the ends keep the box the header always had (a third of the page's
        // width on each side, centred); longer ones push it in.
        x = std::max(third / 2, lado + kEspacoCabecalho);
        w = std::max(0.0, width - 2 * x);
        while (!cabe(t, w, fonte) && fonte.pointSize > kMenorFonteCabecalho) fonte.pointSize -= 0.5;
        texto = cortaTexto(t, w, fonte);
    }
};

// The page number as wide as it gets on any report: what the title keeps room for.
constexpr std::string_view kPaginaMaisLarga = "Página: 99999";
constexpr std::string_view kSus = "SUS - Gestão Hospitalar";

// The texts of the standard header that are the same on every page of a run.
struct TextosDoCabecalho {
    std::string impresso;
    Centrado sistema, titulo, competencia;
    TextosDoCabecalho(const RunContext& ctx, double width)
        : impresso(shell::fmt::date(ctx.impressoEm) + " " + shell::fmt::shortTime(ctx.impressoEm)),
          sistema(kSistema, width, width / 3, {kSus, ctx.versao}),
          titulo(tituloImpresso(ctx.caption), width, width / 3, {impresso, kPaginaMaisLarga}),
          competencia(textoCompetencia(ctx.selection.cmpt), width, width / 3, {ctx.codGestor}) {}
};

void cabecalho(Band& b, int page, const RunContext& ctx, const TextosDoCabecalho& t, double width) {
    const Font& bold = kFonteCabecalho;
    const double third = width / 3;
    auto centro = [&b](double y, const Centrado& c) { b.text(c.x, y, c.w, 16, c.texto, c.fonte, Align::Center); };
    b.setHeight(kCabecalhoAltura);
    b.text(0, 0, third, 16, std::string(kSus), bold);
    centro(0, t.sistema);
    b.text(width - third, 0, third, 16, ctx.versao, bold, Align::Right);
    b.text(0, 17, third, 16, t.impresso, bold);
    centro(17, t.titulo);
    b.text(width - third, 17, third, 16, "Página: " + std::to_string(page), bold, Align::Right);
    b.text(0, 34, third, 16, ctx.codGestor, bold);
    centro(34, t.competencia);
    b.line(0, kCabecalhoAltura - 2, width, kCabecalhoAltura - 2, 1);
}
} // namespace

void cabecalhoPadrao(Band& b, int page, const RunContext& ctx, double width) {
    cabecalho(b, page, ctx, TextosDoCabecalho(ctx, width), width);
}

void preparaPaginas(PreparedReport& report, BandWriter& writer, const RunContext& ctx) {
    report.title = tituloImpresso(ctx.caption);
    const double width = report.setup.width();
    // A run's pages share their header's texts: made once, not for every page.
    writer.pageHeader = [&ctx, width, textos = TextosDoCabecalho(ctx, width)](Band& b, int page) {
        cabecalho(b, page, ctx, textos, width);
    };
}

void rodapeFiltro(Band& b, const AdvancedFilter& filtro, double width, double y) {
    b.line(0, y, width, y, 0.5);
    b.text(0, y + 2, width, 14, "FILTRO : " + (filtro.ativo ? filtro.texto : std::string()), Font{"Arial", 7});
}

} // namespace zav::reports
