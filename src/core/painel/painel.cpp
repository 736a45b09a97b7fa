/*
 * Builds the monthly panel of a selection through aggregate queries on one session. The loaded
 * months are read first and indexed, and every later result row is matched to them through the mes
 * lookup, which drops months not loaded. condicoes supplies the same selection fragments and
 * parameters to each query. Error codes are turned into rates, sorted and cut to kErros, and the
 * top hospitals of the last month are read. Then names and descriptions are looked up and the
 * session is committed.
 */
#include "painel/painel.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "shell/lookups.hpp"

#include <algorithm>
#include <map>

namespace zav::painel {

namespace {

// An approved admission; any other situation (or none) is a rejected or blocked one.
constexpr const char* kAprovada = "AH_SITUACAO = '0'";
// Written so that a null situation counts as rejected, the exact complement of kAprovada; a plain
// <> alone would leave out the nulls, because comparisons with null are never true.
constexpr const char* kRejeitada = "(AH_SITUACAO is null or AH_SITUACAO <> '0')";

// Only trailing spaces are removed, as padded character columns return them.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

// Each level returns early, so a municipality is ignored without a chosen manager and a hospital
// without a chosen municipality. Every fragment begins with " and ".
Condicoes condicoes(const reports::Selection& sel) {
    Condicoes c;
    if (!sel.gestor.chosen) return c;
    c.aih += " and AH_OE_GESTOR = :pGestor";
    c.la += " and LA_OE_GESTOR = :pGestor";
    c.params.emplace_back("pGestor", sel.gestor.code);
    if (!sel.municipio.chosen) return c;
    c.aih += " and AH_MUN_HOSP = :pMun";
    // A registry row valid in the month decides the municipality even when it names another one.
    // The AIHs' AH_MUN_HOSP is consulted only when no registry row is valid for that manager, CNES
    // and month. :pMun appears twice but is bound once by name.
    c.la += " and (exists (select 1 from TB_HA where HA_OE_GESTOR = LA_OE_GESTOR and HA_CNES = LA_CNES and "
            "HA_CMPT_INI <= LA_CMPT and HA_CMPT_FIM >= LA_CMPT and HA_MN_COD = :pMun) or (not exists (select 1 from "
            "TB_HA where HA_OE_GESTOR = LA_OE_GESTOR and HA_CNES = LA_CNES and HA_CMPT_INI <= LA_CMPT and HA_CMPT_FIM "
            ">= LA_CMPT) and exists (select 1 from TB_HAIH where AH_CMPT = LA_CMPT and AH_OE_GESTOR = LA_OE_GESTOR and "
            "AH_CNES = LA_CNES and AH_MUN_HOSP = :pMun)))";
    c.params.emplace_back("pMun", sel.municipio.code);
    if (!sel.hospital.chosen) return c;
    c.aih += " and AH_CNES = :pCnes";
    c.la += " and LA_CNES = :pCnes";
    c.params.emplace_back("pCnes", sel.hospital.code);
    return c;
}

std::string mesAno(const std::string& cmpt) {
    // "201202" becomes "02/2012"; any text not six characters long is returned unchanged.
    return cmpt.size() == 6 ? cmpt.substr(4, 2) + "/" + cmpt.substr(0, 4) : cmpt;
}

std::string textoDaSelecao(shell::Lookups& lookups, const reports::Selection& selecao, const std::string& cmpt) {
    if (!selecao.gestor.chosen) return "Todos os gestores";
    std::string t = "Gestor: " + selecao.gestor.code + " - " + trim(lookups.pega_nome_gestor(selecao.gestor.code));
    if (!selecao.municipio.chosen) return t;
    t += " / Município: " + selecao.municipio.code + " - " + trim(lookups.Pega_nome_mun(selecao.municipio.code));
    if (selecao.hospital.chosen)
        t += " / CNES: " + selecao.hospital.code + " - " +
             trim(lookups.Pega_razao_ha(selecao.gestor.code, selecao.hospital.code, cmpt));
    return t;
}

Painel lePainel(db::Session& session, const reports::Selection& selecao) {
    Painel p;
    // Kept when the function returns early with no loaded months.
    p.selecao = "Todos os gestores";
    std::map<std::string, std::size_t> indice;  // month -> position in p.meses
    {
        // Only months with PR_SITUACAO '1' count, ordered by PR_CMPT, so with AAAAMM values the
        // oldest comes first and back() is the last month.
        auto rs = session.query("select PR_CMPT from TB_PR where PR_SITUACAO = '1' order by PR_CMPT");
        while (rs.next()) {
            Mes m;
            m.cmpt = trim(rs.text(0));
            indice[m.cmpt] = p.meses.size();
            p.meses.push_back(m);
        }
    }
    if (p.meses.empty()) return p;
    // Returns null for months not loaded. The pointers stay valid because p.meses grows no more
    // after this point.
    auto mes = [&](const std::string& cmpt) -> Mes* {
        const auto it = indice.find(trim(cmpt));
        return it == indice.end() ? nullptr : &p.meses[it->second];
    };

    const Condicoes sel = condicoes(selecao);
    // Approved and rejected AIHs per month.
    {
        // "where 1 = 1" lets the condition fragments, each starting with " and ", be appended as
        // they are.
        auto rs = session.query(std::string("select AH_CMPT, sum(case when ") + kAprovada + " then 1 else 0 end), "
                                    "sum(case when " + kAprovada + " then 0 else 1 end) from TB_HAIH where 1 = 1" +
                                    sel.aih + " group by AH_CMPT",
                                sel.params);
        while (rs.next())
            if (Mes* m = mes(rs.text(0))) {
                m->aprovadas = rs.integer(1);
                m->rejeitadas = rs.integer(2);
            }
    }

    // Approved value per month and kind of value, as the processing recorded it per hospital.
    {
        auto rs = session.query("select LA_CMPT, LA_IND_TIPO_VALOR, sum(LA_VALOR) from TB_HLA where 1 = 1" + sel.la +
                                    " group by LA_CMPT, LA_IND_TIPO_VALOR",
                                sel.params);
        while (rs.next())
            if (Mes* m = mes(rs.text(0))) {
                const std::string tipo = trim(rs.text(1));
                // Value types other than 1 and 2 are left out of the monthly figures, but the
                // hospital totals below sum every type.
                if (tipo == "1") m->valorSH += shell::Money::fromDouble(rs.real(2));
                else if (tipo == "2") m->valorSP += shell::Money::fromDouble(rs.real(2));
            }
    }

    // Rejected AIHs per month and error code (an AIH with one code on several lines counts once).
    std::map<std::string, std::map<std::string, std::int64_t>> porCodigo;  // code -> month -> AIHs
    {
        // The distinct subquery counts an AIH once per code, even when that code is on several of
        // its lines.
        auto rs = session.query(std::string("select ER_CMPT, ER_COD, count(*) from (select distinct ER_CMPT, ER_COD, "
                                            "ER_OE_GESTOR, ER_SEQ_PRINC from TB_HAIH, TB_HERR where ER_CMPT = AH_CMPT "
                                            "and ER_OE_GESTOR = AH_OE_GESTOR and ER_SEQ_PRINC = AH_SEQ and ") +
                                    kRejeitada + sel.aih + ") as E group by ER_CMPT, ER_COD",
                                sel.params);
        while (rs.next())
            if (mes(rs.text(0))) porCodigo[trim(rs.text(1))][trim(rs.text(0))] = rs.integer(2);
    }
    const Mes& ultimo = p.meses.back();
    // A rate per 100 presented (approved plus rejected) in that month, 0 when none were presented:
    // 3 AIHs out of 120 give 2.5.
    auto taxa = [](std::int64_t aihs, const Mes& m) {
        const std::int64_t apresentadas = m.aprovadas + m.rejeitadas;
        return apresentadas == 0 ? 0.0 : 100.0 * static_cast<double>(aihs) / static_cast<double>(apresentadas);
    };
    shell::Lookups lookups(session.transaction());
    for (const auto& [codigo, meses] : porCodigo) {
        TaxaErro t;
        t.codigo = codigo;
        double soma = 0;
        // Every month but the last counts, a month without the code adding a rate of 0. With four
        // months and earlier rates 2, 0 and 1, the mean is 1.
        for (std::size_t i = 0; i + 1 < p.meses.size(); ++i) {
            const auto it = meses.find(p.meses[i].cmpt);
            soma += taxa(it == meses.end() ? 0 : it->second, p.meses[i]);
        }
        // With a single loaded month there is no earlier month, and the mean stays 0.
        if (p.meses.size() > 1) t.mediaAnteriores = soma / static_cast<double>(p.meses.size() - 1);
        const auto it = meses.find(ultimo.cmpt);
        t.aihsUltimo = it == meses.end() ? 0 : it->second;
        t.taxaUltimo = taxa(t.aihsUltimo, ultimo);
        p.erros.push_back(std::move(t));
    }
    // Ties on the last rate fall to the earlier mean, then to the code, so the order does not
    // depend on the map's order.
    std::sort(p.erros.begin(), p.erros.end(), [](const TaxaErro& a, const TaxaErro& b) {
        if (a.taxaUltimo != b.taxaUltimo) return a.taxaUltimo > b.taxaUltimo;
        if (a.mediaAnteriores != b.mediaAnteriores) return a.mediaAnteriores > b.mediaAnteriores;
        return a.codigo < b.codigo;
    });
    // The list is cut before the descriptions are looked up, so only kept codes cost a lookup.
    if (p.erros.size() > kErros) p.erros.resize(kErros);
    for (auto& t : p.erros) t.descricao = lookups.Pega_c_d_descricao("0027", t.codigo, ultimo.cmpt);

    // The hospitals with the highest approved value of the last month.
    {
        // The selection's parameters are copied so that the month can be added for this query
        // only.
        db::Params params = sel.params;
        params.emplace_back("pCMPT", ultimo.cmpt);
        // Ties on value are ordered by manager and CNES, and reading stops once kMaiores rows are
        // taken.
        auto rs = session.query("select LA_OE_GESTOR, LA_CNES, sum(LA_VALOR) from TB_HLA where LA_CMPT = :pCMPT" + sel.la +
                                    " group by LA_OE_GESTOR, LA_CNES order by 3 desc, 1, 2",
                                params);
        while (p.maiores.size() < kMaiores && rs.next())
            p.maiores.push_back({trim(rs.text(0)), trim(rs.text(1)), {}, shell::Money::fromDouble(rs.real(2))});
    }
    for (auto& h : p.maiores) h.nome = trim(lookups.Pega_razao_ha(h.gestor, h.cnes, ultimo.cmpt));
    // The selection is named with the hospital's name valid in the last month.
    p.selecao = textoDaSelecao(lookups, selecao, ultimo.cmpt);
    // The commit comes after every query and lookup made through this session's transaction.
    session.commit();
    return p;
}

} // namespace zav::painel
