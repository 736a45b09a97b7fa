#include "reports/framework/report_run.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "shell/format.hpp"

#include <cctype>

namespace zav::reports {

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return rtrim(s.substr(b));
}

bool usaHistorico(db::Transaction& tr, const std::string& cmpt, const std::string& cmptAberta) {
    if (cmpt != cmptAberta) return true;
    db::Statement st(tr, "select pr_concluido from tb_pr where pr_cmpt = :pcmpt");
    st.set("pcmpt", cmpt);
    auto rs = st.open();
    const bool concluded = rs.next() && rtrim(rs.text(0)) == "S";
    rs.close();
    return concluded;
}

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string replaceAllNoCase(const std::string& text, const std::string& from, const std::string& to) {
    const std::string low = lower(text), key = lower(from);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = low.find(key, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + key.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string historyName(const std::string& table) {
    // "tb_err" -> "tb_herr": an "h" after "tb_".
    return table.substr(0, 3) + "h" + table.substr(3);
}
} // namespace

std::string trocaTabelas(std::string sql, const std::vector<std::string>& tables, bool history) {
    for (const auto& t : tables) {
        const std::string cur = lower(t), hist = historyName(cur);
        sql = history ? replaceAllNoCase(sql, cur, hist) : replaceAllNoCase(sql, hist, cur);
    }
    return sql;
}

std::string tituloImpresso(const std::string& caption) {
    std::string t = caption;
    for (auto& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

std::string textoCompetencia(const std::string& cmpt) {
    if (cmpt.size() < 6) return "Competência: " + cmpt;
    return "Competência: " + cmpt.substr(4, 2) + "/" + cmpt.substr(0, 4);
}

std::string dataDMA(const std::string& d) {
    const std::string s = trim(d);
    if (s.size() != 8) return s;
    return s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4);
}

db::Statement consultaDoMes(RunContext& ctx, const std::string& sql, const std::vector<std::string>& currentTables) {
    db::Transaction& tr = ctx.session.transaction();
    const bool historico = usaHistorico(tr, ctx.selection.cmpt, ctx.cmptAberta);
    db::Statement st(tr, trocaTabelas(sql, currentTables, historico));
    setCompetencia(st, ctx.selection.cmpt);
    return st;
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

void cabecalhoPadrao(Band& b, int page, const RunContext& ctx, double width) {
    const Font bold{"Arial", 10, true};
    const double third = width / 3;
    b.setHeight(kCabecalhoAltura);
    b.text(0, 0, third, 16, "SUS - Gestão Hospitalar", bold);
    b.text(third / 2, 0, width - third, 16, kSistema, bold, Align::Center);
    b.text(width - third, 0, third, 16, ctx.versao, bold, Align::Right);
    b.text(0, 17, third, 16, shell::fmt::date(ctx.impressoEm) + " " + shell::fmt::shortTime(ctx.impressoEm), bold);
    b.text(third / 2, 17, width - third, 16, tituloImpresso(ctx.caption), bold, Align::Center);
    b.text(width - third, 17, third, 16, "Página: " + std::to_string(page), bold, Align::Right);
    b.text(0, 34, third, 16, ctx.codGestor, bold);
    b.text(third / 2, 34, width - third, 16, textoCompetencia(ctx.selection.cmpt), bold, Align::Center);
    b.line(0, kCabecalhoAltura - 2, width, kCabecalhoAltura - 2, 1);
}

void preparaPaginas(PreparedReport& report, BandWriter& writer, const RunContext& ctx) {
    report.title = tituloImpresso(ctx.caption);
    const double width = report.setup.width();
    writer.pageHeader = [&ctx, width](Band& b, int page) { cabecalhoPadrao(b, page, ctx, width); };
}

void rodapeFiltro(Band& b, const AdvancedFilter& filtro, double width, double y) {
    b.line(0, y, width, y, 0.5);
    b.text(0, y + 2, width, 14, "FILTRO : " + (filtro.ativo ? filtro.texto : std::string()), Font{"Arial", 7});
}

} // namespace zav::reports
