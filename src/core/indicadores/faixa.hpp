#pragma once
// The band a unit's figure of a month is judged against: the median of the same figure in the
// months loaded before it, widened by a number of robust deviations (1.4826 times the median
// absolute deviation, which equals the standard deviation for normal data and is not dragged by
// one odd month). A figure is marked only when the unit had enough admissions that month and
// enough months of history, so that a small hospital does not stand out by chance.
#include <cstdint>
#include <span>
#include <vector>

namespace zav::indicadores {

struct Regra {
    double desvios = 3.0;                // half-width of the band, in robust deviations
    std::int64_t minimoInternacoes = 30; // fewer admissions in the month: never marked
    int minimoMeses = 3;                 // fewer months of history: no band
};

struct Faixa {
    int meses = 0;          // months of history it was made from
    double mediana = 0;     // of the history
    double desvio = 0;      // robust deviation of the history
    double minimo = 0;      // mediana - desvios * desvio
    double maximo = 0;      // mediana + desvios * desvio
    bool definida = false;  // at least minimoMeses months of history
};

enum class Marca {
    Dentro,       // inside the band
    Acima,        // above its upper end
    Abaixo,       // below its lower end
    SemHistoria,  // too few months of history for a band
    PoucosCasos,  // too few admissions in the month to judge
};

// Median of the values (0 for none). Takes a copy: the caller's order is kept.
double mediana(std::vector<double> valores);

// The band made from the unit's history (the months before the one judged, in any order).
Faixa faixaDaHistoria(std::span<const double> historia, const Regra& regra = {});

// Where the month's figure falls. A history whose months were all equal has deviation 0: then
// any other value is out of the band, which is what such a steady history should say.
Marca marca(double valor, std::int64_t internacoes, const Faixa& faixa, const Regra& regra = {});

// "dentro", "acima", "abaixo", "sem histórico", "poucos casos".
const char* textoDaMarca(Marca m);

} // namespace zav::indicadores
