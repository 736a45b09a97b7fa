#include "reports/framework/report_run.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "shell/format.hpp"
#include "util/utf8.hpp"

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
// The texts of the standard header that are the same on every page of a run.
struct TextosDoCabecalho {
    std::string impresso, titulo, competencia;
    explicit TextosDoCabecalho(const RunContext& ctx)
        : impresso(shell::fmt::date(ctx.impressoEm) + " " + shell::fmt::shortTime(ctx.impressoEm)),
          titulo(tituloImpresso(ctx.caption)), competencia(textoCompetencia(ctx.selection.cmpt)) {}
};

void cabecalho(Band& b, int page, const RunContext& ctx, const TextosDoCabecalho& t, double width) {
    const Font bold{"Arial", 10, true};
    const double third = width / 3;
    b.setHeight(kCabecalhoAltura);
    b.text(0, 0, third, 16, "SUS - Gestão Hospitalar", bold);
    b.text(third / 2, 0, width - third, 16, kSistema, bold, Align::Center);
    b.text(width - third, 0, third, 16, ctx.versao, bold, Align::Right);
    b.text(0, 17, third, 16, t.impresso, bold);
    b.text(third / 2, 17, width - third, 16, t.titulo, bold, Align::Center);
    b.text(width - third, 17, third, 16, "Página: " + std::to_string(page), bold, Align::Right);
    b.text(0, 34, third, 16, ctx.codGestor, bold);
    b.text(third / 2, 34, width - third, 16, t.competencia, bold, Align::Center);
    b.line(0, kCabecalhoAltura - 2, width, kCabecalhoAltura - 2, 1);
}
} // namespace

void cabecalhoPadrao(Band& b, int page, const RunContext& ctx, double width) {
    cabecalho(b, page, ctx, TextosDoCabecalho(ctx), width);
}

void preparaPaginas(PreparedReport& report, BandWriter& writer, const RunContext& ctx) {
    report.title = tituloImpresso(ctx.caption);
    const double width = report.setup.width();
    // A run's pages share their header's texts: made once, not for every page.
    writer.pageHeader = [&ctx, width, textos = TextosDoCabecalho(ctx)](Band& b, int page) {
        cabecalho(b, page, ctx, textos, width);
    };
}

void rodapeFiltro(Band& b, const AdvancedFilter& filtro, double width, double y) {
    b.line(0, y, width, y, 0.5);
    b.text(0, y + 2, width, 14, "FILTRO : " + (filtro.ativo ? filtro.texto : std::string()), Font{"Arial", 7});
}

} // namespace zav::reports
