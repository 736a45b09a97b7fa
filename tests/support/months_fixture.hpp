#pragma once
// A consolidated database like a real one, made once per test program run: a state and a
// municipal manager whose hospitals share CNES numbers (the state manager's odd hospitals lie in
// another municipality) and whose AIHs share numbers, three months loaded through the real import
// of generated DTS archives; then rows the archives do not bring: cardiac surgery messages (type 4)
// on every tenth admission, a diagnosis notifiable in 201202 only, a rejection reason described in
// more than 150 characters in 201203, and in 201203 a hospital of the municipal manager that is not
// in its hospital table (kSemCadastro). Report tests read it and must not write into it.
#include "db/session.hpp"

#include <string>
#include <vector>

namespace zav::test::months {

inline const std::string kEstadual = "E355030000";
inline const std::string kMunicipal = "M355030000";
inline const std::string kMun = "355030";      // both managers' hospitals
inline const std::string kOutroMun = "350950"; // the state manager's odd hospitals only
// A CNES with the municipal manager's AIHs and values in 201203 that its hospital table lacks.
inline const std::string kSemCadastro = "2000009";
inline const std::vector<std::string> kMeses = {"201201", "201202", "201203"};
// The open month of the runs: none is loaded, so every loaded month reads the history tables.
inline const std::string kAberta = "201204";

// The database file, made on the first call.
const std::string& database();

// A selection of the report windows on this database: a manager, then within it a municipality,
// then a hospital (empty: "all").
struct Selecao {
    const char* name;
    std::string gestor, mun, cnes;
};

// The selections the invariant tests run: the whole month, each manager, each manager with a
// municipality, each with the CNES both hold, and a municipality with no manager chosen.
inline const std::vector<Selecao>& selecoes() {
    static const std::vector<Selecao> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", kEstadual, "", ""},
        {"gestor municipal", kMunicipal, "", ""},
        {"estadual + outro municipio", kEstadual, kOutroMun, ""},
        {"municipal + municipio comum", kMunicipal, kMun, ""},
        {"estadual + hospital comum", kEstadual, kMun, "2000000"},
        {"municipal + hospital comum", kMunicipal, kMun, "2000000"},
        {"municipio sem gestor", "", kMun, ""},
    };
    return s;
}

// Whether a hospital (manager, municipality, CNES) is in the selection by the nested rule: the
// municipality and the hospital count only under a chosen manager.
inline bool naSelecao(const Selecao& s, const std::string& gestor, const std::string& mun, const std::string& cnes) {
    if (s.gestor.empty()) return true;
    if (gestor != s.gestor) return false;
    if (s.mun.empty()) return true;
    if (mun != s.mun) return false;
    return s.cnes.empty() || cnes == s.cnes;
}

// The same rule as conditions of a test's own statement, each with its parameter: " and
// <gestor> = :g", then " and <mun> = :m", then " and <cnes> = :h", as far as the selection goes
// under a chosen manager; the arguments name the columns in that statement. `S` is a selection
// with gestor, mun and cnes (Selecao, or a test's own with more choices).
template <class S>
std::string condicoes(const S& s, db::Params& p, const char* gestor = "a.ah_oe_gestor", const char* mun = "a.ah_mun_hosp",
                      const char* cnes = "a.ah_cnes") {
    std::string w;
    if (s.gestor.empty()) return w;
    w += std::string(" and ") + gestor + " = :g";
    p.emplace_back("g", s.gestor);
    if (s.mun.empty()) return w;
    w += std::string(" and ") + mun + " = :m";
    p.emplace_back("m", s.mun);
    if (s.cnes.empty()) return w;
    w += std::string(" and ") + cnes + " = :h";
    p.emplace_back("h", s.cnes);
    return w;
}

} // namespace zav::test::months
