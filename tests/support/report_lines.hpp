#pragma once
// Small consolidated months written row by row, and a prepared report read back as printed
// lines: the texts of one page at one height, left to right.
#include "db/session.hpp"
#include "reports/framework/prepared_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zav::test::lines {

struct Line {
    std::size_t page;
    std::vector<std::string> texts;
};

inline std::vector<Line> linesOf(const reports::PreparedReport& r) {
    std::vector<Line> out;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        const reports::Page page = r.pages[p];
        std::vector<const reports::TextItem*> items;
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<reports::TextItem>(&item)) items.push_back(t);
        std::stable_sort(items.begin(), items.end(), [](const reports::TextItem* a, const reports::TextItem* b) {
            const double ya = std::round(a->y * 10), yb = std::round(b->y * 10);
            return ya != yb ? ya < yb : a->x < b->x;
        });
        double y = -1;
        for (const auto* t : items) {
            if (out.empty() || out.back().page != p || std::round(t->y * 10) != y) out.push_back({p, {}});
            y = std::round(t->y * 10);
            out.back().texts.push_back(t->text);
        }
    }
    return out;
}

// The printed line that starts with `first` (the first one after line `from`); empty when none.
inline std::vector<std::string> lineStarting(const std::vector<Line>& lines, const std::string& first,
                                             std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (!lines[i].texts.empty() && lines[i].texts.front() == first) return lines[i].texts;
    return {};
}

// A hospital of a manager valid from 2008 on.
inline void hospital(db::Session& s, const std::string& gestor, const std::string& cnes, const std::string& nome,
                     const std::string& mun) {
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
           "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, :m, :u, 'R')",
           {{"g", gestor}, {"c", cnes}, {"n", nome}, {"m", mun}, {"u", mun.substr(0, 2)}});
}

struct Aih {
    std::string gestor{};
    std::int64_t seq = 0;
    std::string cmpt{}, num{}, cnes{}, mun{}, realizado{};
    std::string situacao = "0";
    std::string financiamento = "06", tipoFaec = "000000";
};

// An AIH in the history tables (or the current ones).
inline void aih(db::Session& s, const Aih& a, bool historico = true) {
    s.exec(std::string("insert into ") + (historico ? "TB_HAIH" : "TB_AIH") +
               " (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_IDENT, AH_PROC_REALIZADO, "
               "AH_SITUACAO, AH_FINANCIAMENTO, AH_TIPO_FAEC, AH_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :h, :m, '1', "
               ":p, :st, :f, :t, 'R')",
           {{"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}, {"n", a.num}, {"h", a.cnes}, {"m", a.mun},
            {"p", a.realizado}, {"st", a.situacao}, {"f", a.financiamento}, {"t", a.tipoFaec}});
}

// A procedure line of an AIH.
inline void linha(db::Session& s, const Aih& a, std::int64_t indx, double valor, bool historico = true) {
    s.exec(std::string("insert into ") + (historico ? "TB_HPA" : "TB_PA") +
               " (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_PROCEDIMENTO, PA_VALOR, "
               "PA_NO_ARQ_REMESSA) values (:g, :s, :i, :c, :n, :h, :p, :v, 'R')",
           {{"g", a.gestor}, {"s", a.seq}, {"i", indx}, {"c", a.cmpt}, {"n", a.num}, {"h", a.cnes},
            {"p", a.realizado}, {"v", valor}});
}

} // namespace zav::test::lines
