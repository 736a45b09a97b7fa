#include "reports/registry.hpp"

#include "error.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/laih02e/criticas_por_motivo.hpp"
#include "reports/laih02r/aihs_criticadas.hpp"
#include "reports/laih03r/totais_criticas.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "reports/laih30/valores_por_classe.hpp"
#include "reports/laih32/aihs_aprovadas.hpp"
#include "reports/laih33/resumo_por_cnes.hpp"
#include "reports/laih35/resumo_complexidade.hpp"

#include <cctype>
#include <functional>
#include <map>

namespace zav::reports {

namespace {
const std::map<std::string, std::function<ReportDefinition()>>& table() {
    static const std::map<std::string, std::function<ReportDefinition()>> t = {
        {"LAIH03R", [] { return laih03r::definicao(laih03r::Achado::Erros); }},
        {"LAIH05R", [] { return laih03r::definicao(laih03r::Achado::Advertencias); }},
        {"LAIH02R", [] { return laih02r::definicao(laih02r::Achado::Erros); }},
        {"LAIH04R", [] { return laih02r::definicao(laih02r::Achado::Advertencias); }},
        {"LAIH02E", [] { return laih02e::definicao(laih02e::Achado::Erros); }},
        {"LAIH04E", [] { return laih02e::definicao(laih02e::Achado::Advertencias); }},
        {"LAIH14", [] { return laih14::definicao(); }},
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
    for (auto& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto it = table().find(key);
    if (it == table().end()) return nullptr;
    return std::make_shared<const ReportDefinition>(it->second());
}

RunResult runReport(const std::string& code, RunContext& ctx) {
    const auto def = findDefinition(code);
    if (!def) throw zav::Error("O relatório " + code + " ainda não está disponível.");
    return runReport(*def, ctx);
}

} // namespace zav::reports
