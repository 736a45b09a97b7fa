/*
 * Reads the loaded months, runs the four aggregate statements of consultas and adds each row's
 * counts into Componentes per unit and month, in a map keyed by level, manager and code. It then
 * orders the units and turns each month's components into one figure per indicator with figura,
 * beside the reference unit's figure of that month. Bands and marks come last from reaplica, which
 * works on the figures alone, so a new Regra needs no statement.
 */
#include "indicadores/indicadores.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "error.hpp"
#include "indicadores/icsap.hpp"
#include "painel/painel.hpp"
#include "reports/laih11/cesarianas.hpp"
#include "schema/idade_obito.hpp"
#include "schema/permanencia.hpp"
#include "shell/lookups.hpp"
#include "util/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

namespace zav::indicadores {

namespace {

using util::trim;

constexpr std::size_t kGrupos = 19;
// The code under which the residents of every municipality add up (no municipality's code).
const std::string kTodos = "*";

// What a unit's figures of a month are made of: counts and sums that add up from the hospitals
// to their municipality and manager.
struct Componentes {
    // apresentadas counts every AIH row of the aihs statement and aprovadas those with AH_SITUACAO
    // '0'; partos, cesareas, uti, dias, obitos and clinicas come only from approved admissions.
    std::int64_t apresentadas = 0, aprovadas = 0;
    std::int64_t partos = 0, cesareas = 0;
    std::int64_t comPermanencia = 0, dias = 0, obitos = 0, uti = 0;
    std::int64_t valorCentavos = 0;
    std::int64_t clinicas = 0;
    std::array<std::int64_t, kGrupos + 1> icsap{};  // [0] any group, [g] group g

    // Every field is a count or sum, so adding a hospital's components to its municipality and
    // manager gives their figures exactly; ratios are only taken afterwards, in figura.
    void soma(const Componentes& o) {
        apresentadas += o.apresentadas, aprovadas += o.aprovadas, partos += o.partos, cesareas += o.cesareas;
        comPermanencia += o.comPermanencia, dias += o.dias, obitos += o.obitos, uti += o.uti;
        valorCentavos += o.valorCentavos, clinicas += o.clinicas;
        for (std::size_t i = 0; i < icsap.size(); ++i) icsap[i] += o.icsap[i];
    }
};

// A unit as the maps order it: level, manager, code.
using Chave = std::tuple<Nivel, std::string, std::string>;
using PorMes = std::map<std::size_t, Componentes>;  // month's position -> its components

// Returns -1 for text that is not wholly an integer once trimmed (empty, "5a", out of int range);
// " 12 " gives 12.
int inteiro(std::string_view texto) {
    const std::string_view t = util::trimView(texto);
    int n = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    return ec == std::errc() && fim == t.data() + t.size() ? n : -1;
}

double percentual(std::int64_t parte, std::int64_t todo) {
    return 100.0 * static_cast<double>(parte) / static_cast<double>(todo);
}

// The figure of an indicator from a month's components, with the admissions it is made of;
// nothing when it does not exist (no admissions under it).
std::optional<std::pair<double, std::int64_t>> figura(const Indicador& ind, const Componentes& c) {
    using R = std::pair<double, std::int64_t>;
    // Each ratio returns nothing when its denominator is 0, so no figure divides by zero, while
    // the approved count always exists, even at 0. The second member is the count marca compares
    // with Regra::minimoInternacoes.
    switch (ind.codigo) {
    case Codigo::Aprovadas: return R{static_cast<double>(c.aprovadas), c.aprovadas};
    case Codigo::PermanenciaMedia:
        if (c.comPermanencia == 0) return std::nullopt;
        return R{static_cast<double>(c.dias) / static_cast<double>(c.comPermanencia), c.comPermanencia};
    case Codigo::Mortalidade:
        if (c.aprovadas == 0) return std::nullopt;
        return R{percentual(c.obitos, c.aprovadas), c.aprovadas};
    case Codigo::Cesareas:
        if (c.partos == 0) return std::nullopt;
        return R{percentual(c.cesareas, c.partos), c.partos};
    case Codigo::ValorMedio:
        if (c.aprovadas == 0) return std::nullopt;
        // Example: 1 500 000 cents over 10 approved admissions gives 1500.00.
        return R{static_cast<double>(c.valorCentavos) / 100.0 / static_cast<double>(c.aprovadas), c.aprovadas};
    case Codigo::Rejeicao:
        if (c.apresentadas == 0) return std::nullopt;
        return R{percentual(c.apresentadas - c.aprovadas, c.apresentadas), c.apresentadas};
    case Codigo::DiariasUti:
        if (c.dias == 0) return std::nullopt;
        return R{percentual(c.uti, c.dias), c.aprovadas};
    case Codigo::Icsap:
        if (c.clinicas == 0) return std::nullopt;
        return R{percentual(c.icsap[0], c.clinicas), c.clinicas};
    case Codigo::IcsapGrupo:
        if (c.clinicas == 0) return std::nullopt;
        // ind.grupo comes from indicadoresDoNivel as 1 to 19, the array's group indexes.
        return R{percentual(c.icsap[static_cast<std::size_t>(ind.grupo)], c.clinicas), c.clinicas};
    }
    return std::nullopt;
}

// Residence units get ICSAP in all plus one per group, 20 indicators; the other levels get the
// seven hospital indicators, in display order.
std::vector<Indicador> indicadoresDoNivel(Nivel n) {
    if (n == Nivel::Residencia) {
        std::vector<Indicador> v{{Codigo::Icsap, 0}};
        for (int g = 1; g <= static_cast<int>(kGrupos); ++g) v.push_back({Codigo::IcsapGrupo, g});
        return v;
    }
    return {{Codigo::Aprovadas, 0},  {Codigo::PermanenciaMedia, 0}, {Codigo::Mortalidade, 0}, {Codigo::Cesareas, 0},
            {Codigo::ValorMedio, 0}, {Codigo::Rejeicao, 0},         {Codigo::DiariasUti, 0}};
}

// Joined with ", " to sit inside the in (...) clauses, so a birth is any of the normal or
// caesarean procedures.
std::string listaDePartos() { return std::string(reports::laih11::kPartosNormais) + ", " + reports::laih11::kCesarianas; }

} // namespace

// Each statement appends the selection's conditions after a where clause that already holds a test
// ("1 = 1" when there is no other), and params binds their codes in all four.
Consultas consultas(const reports::Selection& selecao) {
    const painel::Condicoes sel = painel::condicoes(selecao);
    const std::string partos = listaDePartos();
    Consultas c;
    c.params = sel.params;
    // count(*) takes every AIH of the group whatever its situation, giving presented admissions;
    // each sum counts approved ones only.
    c.aihs = "select AH_CMPT, AH_OE_GESTOR, AH_CNES, AH_MUN_HOSP, count(*), "
             "sum(case when AH_SITUACAO = '0' then 1 else 0 end), "
             "sum(case when AH_SITUACAO = '0' and AH_PROC_REALIZADO in (" + partos + ") then 1 else 0 end), "
             "sum(case when AH_SITUACAO = '0' and AH_PROC_REALIZADO in (" + std::string(reports::laih11::kCesarianas) +
             ") then 1 else 0 end), "
             "sum(case when AH_SITUACAO = '0' then coalesce(AH_DIARIAS_UTI, 0) else 0 end) "
             "from TB_HAIH where 1 = 1" + sel.aih + " group by AH_CMPT, AH_OE_GESTOR, AH_CNES, AH_MUN_HOSP";
    // Grouping by the columns the stay rule and the death test read lets leIndicadores run them
    // once per distinct combination, weighted by its count.
    c.permanencia = "select AH_CMPT, AH_OE_GESTOR, AH_CNES, AH_MUN_HOSP, AH_IDENT, AH_MOT_SAIDA, AH_DT_INTERNACAO, "
                    "AH_DT_SAIDA, count(*) from TB_HAIH where AH_SITUACAO = '0'" + sel.aih +
                    " group by AH_CMPT, AH_OE_GESTOR, AH_CNES, AH_MUN_HOSP, AH_IDENT, AH_MOT_SAIDA, AH_DT_INTERNACAO, "
                    "AH_DT_SAIDA";
    // The subselect takes the municipality from the hospital's registry row whose period covers
    // the month, latest start first; it is null when no row does.
    c.valores = "select LA_CMPT, LA_OE_GESTOR, LA_CNES, sum(LA_VALOR), (select first 1 HA_MN_COD from TB_HA where "
                "HA_OE_GESTOR = LA_OE_GESTOR and HA_CNES = LA_CNES and HA_CMPT_INI <= LA_CMPT and HA_CMPT_FIM >= LA_CMPT "
                "order by HA_CMPT_INI desc) from TB_HLA where 1 = 1" + sel.la + " group by LA_CMPT, LA_OE_GESTOR, LA_CNES";
    // The "is null or" tests keep rows with no speciality or procedure, which <> and not in alone
    // would drop, since a comparison with null is never true.
    c.residentes = "select AH_CMPT, AH_PACIENTE_LOGR_MUNICIPIO, AH_DIAG_PRI, count(*) from TB_HAIH where "
                   "AH_SITUACAO = '0' and (AH_ESPECIALIDADE is null or AH_ESPECIALIDADE <> '01') and "
                   "(AH_PROC_REALIZADO is null or AH_PROC_REALIZADO not in (" + partos + "))" + sel.aih +
                   " group by AH_CMPT, AH_PACIENTE_LOGR_MUNICIPIO, AH_DIAG_PRI";
    return c;
}

const char* textoDoNivel(Nivel n) {
    switch (n) {
    case Nivel::Gestor: return "Gestor";
    case Nivel::Municipio: return "Município";
    case Nivel::Hospital: return "Hospital";
    case Nivel::Residencia: return "Residência";
    }
    return "";
}

// Municipality and hospital codes are shown under their manager because the same code is a
// separate unit under each manager it appears with.
std::string Unidade::chave() const {
    if (nivel == Nivel::Gestor || nivel == Nivel::Residencia) return codigo;
    return gestor + " / " + codigo;
}

std::string Indicador::nome() const {
    switch (codigo) {
    case Codigo::Aprovadas: return "Internações aprovadas";
    case Codigo::PermanenciaMedia: return "Permanência média (dias)";
    case Codigo::Mortalidade: return "Mortalidade hospitalar (%)";
    case Codigo::Cesareas: return "Cesáreas nos partos (%)";
    case Codigo::ValorMedio: return "Valor médio aprovado (R$)";
    case Codigo::Rejeicao: return "Rejeição (%)";
    case Codigo::DiariasUti: return "Diárias de UTI na permanência (%)";
    case Codigo::Icsap: return "ICSAP nas internações clínicas (%)";
    case Codigo::IcsapGrupo: {
        const auto& grupos = ListaIcsap::nacional().grupos();
        const std::string nome =
            grupo >= 1 && grupo <= static_cast<int>(grupos.size()) ? grupos[static_cast<std::size_t>(grupo - 1)].nome : "";
        return "ICSAP " + std::to_string(grupo) + " (%) - " + nome;
    }
    }
    return "";
}

int Indicador::casas() const { return codigo == Codigo::Aprovadas ? 0 : 2; }

std::size_t Indicadores::marcadas(Marca m) const {
    std::size_t n = 0;
    for (const Serie& s : series)
        for (const Figura& f : s.figuras) n += f.marca == m ? 1 : 0;
    return n;
}

Indicadores leIndicadores(db::Session& session, const reports::Selection& selecao, const Regra& regra) {
    Indicadores r;
    r.regra = regra;
    r.selecao = "Todos os gestores";
    std::map<std::string, std::size_t> indice;  // month -> position
    {
        // Months come from TB_PR with PR_SITUACAO '1', oldest first; a month's position here is
        // its index in r.meses and its key in every PorMes.
        auto rs = session.query("select PR_CMPT from TB_PR where PR_SITUACAO = '1' order by PR_CMPT");
        while (rs.next()) {
            indice[trim(rs.text(0))] = r.meses.size();
            r.meses.push_back(trim(rs.text(0)));
        }
    }
    // With no such month no statement of the selection runs and the result keeps only the default
    // selection text.
    if (r.meses.empty()) return r;
    // Rows whose month is not in that list are skipped by every loop below.
    auto mes = [&](const std::string& cmpt) -> std::optional<std::size_t> {
        const auto it = indice.find(trim(cmpt));
        if (it == indice.end()) return std::nullopt;
        return it->second;
    };

    const Consultas sql = consultas(selecao);
    std::map<Chave, PorMes> unidades;
    // A hospital's row adds to the hospital, its municipality (when known) and its manager.
    auto somaHospital = [&](std::size_t m, const std::string& gestor, const std::string& cnes, const std::string& mun,
                            const Componentes& c) {
        // The manager's own key repeats its code as manager and code; a hospital row with no
        // municipality adds only to the hospital and its manager.
        unidades[{Nivel::Hospital, gestor, cnes}][m].soma(c);
        if (!mun.empty()) unidades[{Nivel::Municipio, gestor, mun}][m].soma(c);
        unidades[{Nivel::Gestor, gestor, gestor}][m].soma(c);
    };
    // Where each hospital's AIHs of a month are: the municipality of its values when its
    // registry row of the month is missing.
    std::map<std::tuple<std::size_t, std::string, std::string>, std::string> munDasAihs;

    {
        auto rs = session.query(sql.aihs, sql.params);
        while (rs.next()) {
            const auto m = mes(rs.text(0));
            if (!m) continue;
            Componentes c;
            c.apresentadas = rs.integer(4);
            c.aprovadas = rs.integer(5);
            c.partos = rs.integer(6);
            c.cesareas = rs.integer(7);
            c.uti = rs.integer(8);
            const std::string gestor = trim(rs.text(1)), cnes = trim(rs.text(2)), mun = trim(rs.text(3));
            somaHospital(*m, gestor, cnes, mun, c);
            // emplace keeps the first municipality seen when a hospital has AIH rows under several
            // in one month.
            munDasAihs.emplace(std::make_tuple(*m, gestor, cnes), mun);
        }
    }
    // Days of stay and deaths: the approved admissions grouped by what the stay rule reads, so
    // the engine counts and the rule runs once per combination.
    {
        auto rs = session.query(sql.permanencia, sql.params);
        while (rs.next()) {
            const auto m = mes(rs.text(0));
            if (!m) continue;
            Componentes c;
            const std::int64_t n = rs.integer(8);
            const std::string motivo = rs.text(5);
            // Deaths are counted before the stay is tried, so an unreadable date still leaves them
            // in the mortality. Example: 4 admissions of one combination with a 5-day stay add 20
            // days and 4 to comPermanencia.
            if (schema::saidaPorObito(motivo)) c.obitos = n;
            try {
                const int dias = schema::stayDays(trim(rs.text(7)), trim(rs.text(6)), inteiro(rs.text(4)), inteiro(motivo));
                c.dias = n * dias;
                c.comPermanencia = n;
            } catch (const zav::Error&) {
                // A date that is not a date: the admission counts everywhere but in the stay.
            }
            somaHospital(*m, trim(rs.text(1)), trim(rs.text(2)), trim(rs.text(3)), c);
        }
    }
    // Approved values as the processing recorded them per hospital; the hospital's municipality
    // is that of its registry row of the month, else that of its AIHs.
    {
        auto rs = session.query(sql.valores, sql.params);
        while (rs.next()) {
            const auto m = mes(rs.text(0));
            if (!m) continue;
            Componentes c;
            // Rounded to whole cents so the sums up the levels stay integers.
            c.valorCentavos = std::llround(rs.real(3) * 100);
            const std::string gestor = trim(rs.text(1)), cnes = trim(rs.text(2));
            std::string mun = trim(rs.text(4));
            // With no registry row covering the month, the municipality the hospital's AIHs named
            // that month is used, if any.
            if (mun.empty()) {
                const auto it = munDasAihs.find(std::make_tuple(*m, gestor, cnes));
                if (it != munDasAihs.end()) mun = it->second;
            }
            somaHospital(*m, gestor, cnes, mun, c);
        }
    }
    // Clinical admissions of residents by principal diagnosis; the whole selection's under
    // kTodos, the reference of every municipality of residence.
    const ListaIcsap& lista = ListaIcsap::nacional();
    {
        auto rs = session.query(sql.residentes, sql.params);
        while (rs.next()) {
            const auto m = mes(rs.text(0));
            if (!m) continue;
            Componentes c;
            c.clinicas = rs.integer(3);
            if (const int g = lista.grupo(rs.text(2)); g > 0) {
                // A diagnosis in group g adds to both [0] and [g], so [0] counts admissions in any
                // group.
                c.icsap[0] = c.clinicas;
                c.icsap[static_cast<std::size_t>(g)] = c.clinicas;
            }
            // Residence units have an empty manager, and every row also adds to kTodos, the
            // reference for all of them.
            unidades[{Nivel::Residencia, std::string(), trim(rs.text(1))}][*m].soma(c);
            unidades[{Nivel::Residencia, std::string(), kTodos}][*m].soma(c);
        }
    }

    shell::Lookups lookups(session.transaction());
    const std::string ultimo = r.meses.back();
    // The selection is described as of the last loaded month.
    r.selecao = painel::textoDaSelecao(lookups, selecao, ultimo);

    // The order shown: each manager, its municipalities, its hospitals; then the residents.
    std::vector<Chave> ordem;
    // Chave compares level first in enum order, then manager, then code, so a lower_bound with an
    // empty code lands on the first municipality or hospital of manager g, and the loop stops at
    // the next manager or level.
    for (const auto& [k, _] : unidades)
        if (std::get<0>(k) == Nivel::Gestor) {
            const std::string& g = std::get<1>(k);
            ordem.push_back(k);
            for (const Nivel n : {Nivel::Municipio, Nivel::Hospital})
                for (auto it = unidades.lower_bound({n, g, std::string()});
                     it != unidades.end() && std::get<0>(it->first) == n && std::get<1>(it->first) == g; ++it)
                    ordem.push_back(it->first);
        }
    // Residence units sort last, including the empty code of the municipality not informed; kTodos
    // is only a reference and is not shown.
    for (auto it = unidades.lower_bound({Nivel::Residencia, std::string(), std::string()}); it != unidades.end(); ++it)
        if (std::get<2>(it->first) != kTodos) ordem.push_back(it->first);

    for (const Chave& k : ordem) {
        const auto& [nivel, gestor, codigo] = k;
        const PorMes& meses = unidades.at(k);
        Unidade u{nivel, gestor, codigo, {}};
        switch (nivel) {
        case Nivel::Gestor: u.nome = trim(lookups.pega_nome_gestor(codigo)); break;
        case Nivel::Municipio:
        case Nivel::Residencia:
            u.nome = codigo.empty() ? std::string("município não informado") : trim(lookups.Pega_nome_mun(codigo));
            break;
        // rbegin is the highest month position the hospital has, so its name is that of the last
        // month it appears.
        case Nivel::Hospital: u.nome = trim(lookups.Pega_razao_ha(gestor, codigo, r.meses[meses.rbegin()->first])); break;
        }
        // The reference of the month: the manager's figure, or the whole selection's for residents.
        const PorMes* referencia = nivel == Nivel::Residencia ? &unidades.at({Nivel::Residencia, std::string(), kTodos})
                                                              : &unidades.at({Nivel::Gestor, gestor, gestor});
        // The references always exist, since every hospital and municipality row also added to its
        // manager and every residence row to kTodos; a manager's reference is its own figure.
        for (const Indicador& ind : indicadoresDoNivel(nivel)) {
            Serie s{u, ind, {}};
            for (const auto& [m, c] : meses) {
                const auto f = figura(ind, c);
                // Months without the figure are left out; when the reference has no figure that
                // month, gestor stays empty.
                if (!f) continue;
                Figura fig;
                fig.cmpt = r.meses[m];
                fig.valor = f->first;
                fig.casos = f->second;
                if (const auto it = referencia->find(m); it != referencia->end())
                    if (const auto g = figura(ind, it->second)) fig.gestor = g->first;
                s.figuras.push_back(std::move(fig));
            }
            // A unit with no figure of an indicator in any month gets no series of it.
            if (!s.figuras.empty()) r.series.push_back(std::move(s));
        }
    }
    // Marks come from reaplica, so the first reading and a later change of rule go through the
    // same steps.
    reaplica(r, regra);
    session.commit();
    return r;
}

// Each series's history is its own earlier figures, counting only months where the figure exists.
// The first figure has empty history and is SemHistoria; with minimoMeses 3 the fourth figure is
// the first that can be marked.
void reaplica(Indicadores& ind, const Regra& regra) {
    ind.regra = regra;
    std::vector<double> historia;
    for (Serie& s : ind.series) {
        historia.clear();
        for (Figura& f : s.figuras) {
            // The band is made before the month's own value is pushed, so no figure is judged
            // against itself.
            f.faixa = faixaDaHistoria(historia, regra);
            f.marca = marca(f.valor, f.casos, f.faixa, regra);
            historia.push_back(f.valor);
        }
    }
}

} // namespace zav::indicadores
