#include "filtro_options.hpp"

#include "cli_context.hpp"

#include <functional>
#include <map>

namespace zav::cli {

namespace {

using Form = reports::AdvancedFilterForm;
using Setter = std::function<void(Form&, const std::string&)>;

int indice(const std::string& v, const std::string& campo) {
    try {
        std::size_t used = 0;
        const int i = std::stoi(v, &used);
        if (used == v.size() && i >= 0) return i;
    } catch (...) {
    }
    throw Failure{"O campo " + campo + " do filtro espera a posição da opção (0, 1, 2, ...).", 2};
}

const std::map<std::string, Setter>& campos() {
    static const std::map<std::string, Setter> m = {
        {"situacao", [](Form& f, const std::string& v) { f.situacao = indice(v, "situacao"); }},
        {"contrato", [](Form& f, const std::string& v) { f.contrato = indice(v, "contrato"); }},
        {"uf", [](Form& f, const std::string& v) { f.uf = indice(v, "uf"); }},
        {"sexo", [](Form& f, const std::string& v) { f.sexo = indice(v, "sexo"); }},
        {"carater", [](Form& f, const std::string& v) { f.carater = indice(v, "carater"); }},
        {"especialidade", [](Form& f, const std::string& v) { f.especialidade = indice(v, "especialidade"); }},
        {"tipo_faec", [](Form& f, const std::string& v) { f.tipoFaec = {v, v}; }},
        {"complexidade", [](Form& f, const std::string& v) { f.complexidade = {v, v}; }},
        {"financiamento", [](Form& f, const std::string& v) { f.financiamento = {v, v}; }},
        {"nacionalidade", [](Form& f, const std::string& v) { f.nacionalidade = {v, v}; }},
        {"motivo_saida", [](Form& f, const std::string& v) { f.motivoSaida = reports::CodeItem{v, v}; }},
        {"mot_rejeicao", [](Form& f, const std::string& v) { f.motRejeicao = reports::CodeItem{v, v}; }},
        {"cpf_solicitante", [](Form& f, const std::string& v) { f.cpfSolicitante = v; }},
        {"cpf_responsavel", [](Form& f, const std::string& v) { f.cpfResponsavel = v; }},
        {"proc_principal", [](Form& f, const std::string& v) { f.procPrincipal = v; }},
        {"proc_realizado", [](Form& f, const std::string& v) { f.procRealizado = v; }},
        {"municipio", [](Form& f, const std::string& v) { f.municipio = v; }},
        {"idade_de", [](Form& f, const std::string& v) { f.idadeDe = v; }},
        {"idade_ate", [](Form& f, const std::string& v) { f.idadeAte = v; }},
        {"nome_paciente", [](Form& f, const std::string& v) { f.nomePaciente = v; }},
        {"diag_principal", [](Form& f, const std::string& v) { f.diagPrincipal = v; }},
        {"dt_internacao_de", [](Form& f, const std::string& v) { f.dtInternacaoDe = v; }},
        {"dt_internacao_ate", [](Form& f, const std::string& v) { f.dtInternacaoAte = v; }},
        {"dt_saida_de", [](Form& f, const std::string& v) { f.dtSaidaDe = v; }},
        {"dt_saida_ate", [](Form& f, const std::string& v) { f.dtSaidaAte = v; }},
        {"nasc_vivos", [](Form& f, const std::string& v) { f.nascVivos = v; }},
        {"nasc_mortos", [](Form& f, const std::string& v) { f.nascMortos = v; }},
        {"saidos_alta", [](Form& f, const std::string& v) { f.saidosAlta = v; }},
        {"saidos_transf", [](Form& f, const std::string& v) { f.saidosTransf = v; }},
        {"saidos_obito", [](Form& f, const std::string& v) { f.saidosObito = v; }},
    };
    return m;
}

} // namespace

std::string camposDoFiltro() {
    std::string out;
    for (const auto& [name, setter] : campos()) out += (out.empty() ? "" : ", ") + name;
    return out;
}

reports::AdvancedFilterForm filtroDasOpcoes(const std::vector<std::string>& pairs) {
    Form form;
    for (const auto& p : pairs) {
        const auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0)
            throw Failure{"Use --filtro CAMPO=VALOR (campos: " + camposDoFiltro() + ").", 2};
        const auto it = campos().find(p.substr(0, eq));
        if (it == campos().end())
            throw Failure{"Campo do filtro desconhecido: " + p.substr(0, eq) + " (campos: " + camposDoFiltro() + ").", 2};
        it->second(form, p.substr(eq + 1));
    }
    return form;
}

} // namespace zav::cli
