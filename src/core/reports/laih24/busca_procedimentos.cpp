#include "reports/laih24/busca_procedimentos.hpp"

#include "util/text.hpp"

namespace zav::reports::laih24 {

namespace {
constexpr std::size_t kTamanhoCodigo = 10, kTamanhoNome = 250;
}

std::vector<Procedimento> procuraProcedimentos(db::Session& s, definicoes::Familia familia, ModoBusca modo,
                                               std::string_view texto, const std::string& cmpt) {
    std::vector<Procedimento> out;
    const std::string t = util::trim(texto);
    if (t.empty()) return out;
    // Both the procedure and its registration are read as valid in the month: a procedure whose
    // name changed shows once, with the month's name.
    std::string sql =
        "select distinct p.CO_PROCEDIMENTO, p.NO_PROCEDIMENTO from TU_PROCEDIMENTO p where "
        ":pCMPT1 between p.DT_INICIO_VIGENCIA and p.DT_FIM_VIGENCIA and p.CO_PROCEDIMENTO in "
        "(select r.CO_PROCEDIMENTO from TU_PROCEDIMENTO_REGISTRO r where :pCMPT2 between r.TU_PROCREG_CMPT_INI and "
        "r.TU_PROCREG_CMPT_FIM and r.CO_REGISTRO in ";
    sql += familia == definicoes::Familia::Laih24 ? "('03')" : "('03', '04', '05')";
    sql += ") and ";
    db::Params p{{"pCMPT1", cmpt}, {"pCMPT2", cmpt}};
    // A text longer than the column finds nothing (the parameter takes the column's width).
    if (modo == ModoBusca::Codigo) {
        if (t.size() > kTamanhoCodigo) return out;
        sql += "p.CO_PROCEDIMENTO starting with :pTEXTO";
        p.emplace_back("pTEXTO", t);
    } else {
        if (t.size() + 2 > kTamanhoNome) return out;
        // As typed and in capitals.
        sql += "(p.NO_PROCEDIMENTO like :pTEXTO or p.NO_PROCEDIMENTO like :pMAIUSCULO)";
        p.emplace_back("pTEXTO", "%" + t + "%");
        p.emplace_back("pMAIUSCULO", "%" + definicoes::emMaiusculas(t) + "%");
    }
    sql += " order by 1, 2";
    auto rs = s.query(sql, p);
    while (rs.next()) out.push_back({util::rtrim(rs.text(0)), util::rtrim(rs.text(1))});
    rs.close();
    s.commit();
    return out;
}

} // namespace zav::reports::laih24
