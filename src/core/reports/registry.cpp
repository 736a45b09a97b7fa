#include "reports/registry.hpp"

#include "reports/laih02e/criticas_por_motivo.hpp"
#include "reports/laih02r/aihs_criticadas.hpp"
#include "reports/laih03r/totais_criticas.hpp"
#include "reports/laih14/espelho_aih.hpp"

#include <cctype>
#include <map>

namespace zav::reports {

namespace {
const std::map<std::string, ReportFunction>& table() {
    static const std::map<std::string, ReportFunction> t = {
        {"LAIH03R", [](RunContext& c) { return laih03r::run(c, laih03r::Achado::Erros); }},
        {"LAIH05R", [](RunContext& c) { return laih03r::run(c, laih03r::Achado::Advertencias); }},
        {"LAIH02R", [](RunContext& c) { return laih02r::run(c, laih02r::Achado::Erros); }},
        {"LAIH04R", [](RunContext& c) { return laih02r::run(c, laih02r::Achado::Advertencias); }},
        {"LAIH02E", [](RunContext& c) { return laih02e::run(c, laih02e::Achado::Erros); }},
        {"LAIH04E", [](RunContext& c) { return laih02e::run(c, laih02e::Achado::Advertencias); }},
        {"LAIH14", [](RunContext& c) { return laih14::run(c, {}, nullptr); }},
    };
    return t;
}
} // namespace

ReportFunction findImplementation(const std::string& code) {
    std::string key = code;
    for (auto& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto it = table().find(key);
    return it == table().end() ? nullptr : it->second;
}

} // namespace zav::reports
