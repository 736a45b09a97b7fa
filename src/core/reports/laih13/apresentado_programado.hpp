#pragma once
// "Valor Apresentado x Programado x Aprovado" (LAIH13): per hospital, for medium and high
// complexity side by side, the amounts presented (the prévia values of all the month's AIHs),
// programmed (the hospital's ceiling valid in the month) and approved (the procedure values of
// the approved AIHs), and the approved amount as a percentage of the programmed one. A manager
// whose first ceiling is for a specialty programs by specialty: its hospitals print a line per
// specialty; otherwise the hospital's whole ceiling is compared once per hospital.
#include "reports/framework/report_definition.hpp"

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace zav::reports::laih13 {

// The ceilings valid in the month with the presented amounts merged into them.
class Tetos {
public:
    struct Chave {
        std::string gestor, cnes;
        std::int64_t especialidade = 0;  // 0: the whole hospital
        int classe = 2;                  // 2 medium, 3 high
        auto operator<=>(const Chave&) const = default;
    };
    struct Valores {
        std::int64_t programado = 0, apresentado = 0;  // cents
    };

    void clear();
    // A ceiling row; a later row of the same key replaces an earlier one.
    void teto(const Chave& k, std::int64_t cents);
    // Presented amounts, summed per key before merging: into the key's own ceiling; else into
    // the hospital's whole ceiling of the class; else, for a manager without any ceiling, as a
    // row of its own with nothing programmed; else left out.
    void apresentado(const Chave& k, std::int64_t cents);
    void merge();

    const Valores* find(const Chave& k) const;
    // The manager programs by specialty: its first ceiling row (by CNES, specialty, class) is
    // for a specialty.
    bool porEspecialidade(const std::string& gestor) const;

    // The complexity class a complexity code counts in: the larger of its number (0 when it is
    // not a number) and 2.
    static int classe(const std::string& complexidade);

private:
    std::map<Chave, Valores> rows_;
    std::map<Chave, std::int64_t> apresentados_;
};

ReportDefinition definicao();

} // namespace zav::reports::laih13
