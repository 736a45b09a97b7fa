/*
 * Maps each catalogue code of a built report to a factory that makes its definition, and runs a
 * report by code. The map is a function-local static filled on first use. Each entry is a lambda
 * calling one report module's definicao, sometimes with an argument that picks a variant, so one
 * module serves several codes (LAIH03R and LAIH05R differ only in the Achado passed).
 * findDefinition upper-cases the code, looks it up and calls the factory. The code-based runReport
 * resolves through findDefinition and hands the result to the engine's runReport overload that
 * takes a definition.
 */
#include "reports/registry.hpp"

#include "error.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/laih02e/criticas_por_motivo.hpp"
#include "reports/laih02r/aihs_criticadas.hpp"
#include "reports/laih03r/totais_criticas.hpp"
#include "reports/laih11/cesarianas.hpp"
#include "reports/laih13/apresentado_programado.hpp"
#include "reports/laih23/cirurgia_eletiva.hpp"
#include "reports/laih24/totais_procedimento.hpp"
#include "reports/laih25/dados_aih.hpp"
#include "reports/laih28/cid_configuravel.hpp"
#include "reports/laih36/cirurgias_cardiacas.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "reports/laih21/demonstrativo_procedencia.hpp"
#include "reports/laih15/valores_previa.hpp"
#include "reports/laih16/producao_bruta.hpp"
#include "reports/laih22/distribuicao_procedimento.hpp"
#include "reports/laih29/procedencia_analitica.hpp"
#include "reports/lter/producao.hpp"
#include "reports/laih66/procedimento_opm.hpp"
#include "reports/laih67/opm_por_fornecedor.hpp"
#include "reports/laih68/fornecedor_por_cnes.hpp"
#include "reports/laih30/valores_por_classe.hpp"
#include "reports/laih32/aihs_aprovadas.hpp"
#include "reports/laih33/resumo_por_cnes.hpp"
#include "reports/laih35/resumo_complexidade.hpp"

#include <cctype>
#include <functional>
#include <map>

namespace zav::reports {

namespace {
// Keys are all upper case, which is why findDefinition upper-cases before looking up. Adding a
// report means adding one entry here. If two entries share a key, the map keeps only the first.
const std::map<std::string, std::function<ReportDefinition()>>& table() {
    static const std::map<std::string, std::function<ReportDefinition()>> t = {
        {"LAIH03R", [] { return laih03r::definicao(laih03r::Achado::Erros); }},
        {"LAIH05R", [] { return laih03r::definicao(laih03r::Achado::Advertencias); }},
        {"LAIH02R", [] { return laih02r::definicao(laih02r::Achado::Erros); }},
        {"LAIH04R", [] { return laih02r::definicao(laih02r::Achado::Advertencias); }},
        {"LAIH02E", [] { return laih02e::definicao(laih02e::Achado::Erros); }},
        {"LAIH04E", [] { return laih02e::definicao(laih02e::Achado::Advertencias); }},
        {"LAIH14", [] { return laih14::definicao(); }},
        {"LAIH21", [] { return laih21::definicao(); }},
        {"LAIH22", [] { return laih22::definicao(); }},
        {"LAIH29", [] { return laih29::definicao(); }},
        {"LTER14", [] { return lter14::definicao(); }},
        {"LTER15", [] { return lter15::definicao(); }},
        {"LTER16", [] { return lter16::definicao(); }},
        {"LTER17", [] { return lter17::definicao(); }},
        {"LTER18", [] { return lter18::definicao(); }},
        {"LTER19", [] { return lter19::definicao(); }},
        {"LTER20", [] { return lter20::definicao(); }},
        {"LTER21", [] { return lter21::definicao(); }},
        {"LTER22", [] { return lter22::definicao(); }},
        {"LTER23", [] { return lter23::definicao(); }},
        {"LAIH11", [] { return laih11::definicao(); }},
        {"LAIH23", [] { return laih23::definicao(); }},
        {"LAIH24A", [] { return laih24::definicao(definicoes::Familia::Laih24); }},
        {"LAIH26A", [] { return laih24::definicao(definicoes::Familia::Laih26); }},
        {"LAIH25A", [] { return laih25::definicao(); }},
        {"LAIH28A", [] { return laih28::definicao(); }},
        {"LAIH36", [] { return laih36::definicao(); }},
        {"LAIH66", [] { return laih66::definicao(); }},
        {"LAIH67", [] { return laih67::definicao(); }},
        {"LAIH68", [] { return laih68::definicao(); }},
        {"LAIH15", [] { return laih15::definicao(laih30::Classificacao::GrupoSubgrupoForma); }},
        {"LAIH17", [] { return laih15::definicao(laih30::Classificacao::ComplexidadeFinanciamento); }},
        {"LAIH16", [] { return laih16::definicao(); }},
        {"LAIH13", [] { return laih13::definicao(); }},
        {"LAIH30", [] { return laih30::definicao(laih30::Classificacao::GrupoSubgrupoForma); }},
        {"LAIH31", [] { return laih30::definicao(laih30::Classificacao::ComplexidadeFinanciamento); }},
        {"LAIH32", [] { return laih32::definicao(); }},
        {"LAIH33", [] { return laih33::definicao(); }},
        {"LAIH35", [] { return laih35::definicao(); }},
    };
    return t;
}
} // namespace

std::shared_ptr<const ReportDefinition> findDefinition(const std::string& code) {
    std::string key = code;
    // Each char goes through unsigned char because std::toupper is undefined for negative values
    // other than EOF; "lter20" becomes "LTER20".
    for (auto& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto it = table().find(key);
    // An unknown code gives null rather than an error; runReport below turns that null into
    // zav::Error.
    if (it == table().end()) return nullptr;
    // Calling the stored factory builds a new definition on every lookup, held as const behind the
    // shared pointer.
    return std::make_shared<const ReportDefinition>(it->second());
}

RunResult runReport(const std::string& code, RunContext& ctx) {
    const auto def = findDefinition(code);
    // The message quotes the code as the caller wrote it, before upper-casing.
    if (!def) throw zav::Error("O relatório " + code + " ainda não está disponível.");
    // Overload resolution picks the engine's runReport taking a definition; def keeps that
    // definition alive for the whole call.
    return runReport(*def, ctx);
}

} // namespace zav::reports
