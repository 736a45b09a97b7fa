#pragma once
// The procedure search of the procedure-list design windows: the procedures of the family's
// registration instruments (LAIH24: 03, principal procedures of admissions; LAIH26: 03, 04 and
// 05) valid in the chosen competência, by the start of the code or by a part of the name.
#include "db/session.hpp"
#include "reports/definicoes/definicoes.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zav::reports::laih24 {

enum class ModoBusca { Codigo, Nome };

struct Procedimento {
    std::string codigo;
    std::string nome;
    // As the lists show it: code, a blank, name (the code is the first 10 characters).
    std::string item() const { return codigo + " " + nome; }
};

// In code order; nothing for a blank text. The text is bound as a parameter (a quote in it is
// only a character to look for).
std::vector<Procedimento> procuraProcedimentos(db::Session& s, definicoes::Familia familia, ModoBusca modo,
                                               std::string_view texto, const std::string& cmpt);

} // namespace zav::reports::laih24
