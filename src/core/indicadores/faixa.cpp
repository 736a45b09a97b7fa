/*
 * Computes a median, the robust band a unit's history makes around it, and the mark a month's
 * figure gets against that band. faixaDaHistoria calls mediana twice, once on the values and once
 * on their distances from that median, and marca only reads the band it returns.
 */
#include "indicadores/faixa.hpp"

#include <algorithm>
#include <cmath>

namespace zav::indicadores {

double mediana(std::vector<double> valores) {
    if (valores.empty()) return 0;
    const std::size_t meio = valores.size() / 2;
    // nth_element only puts the middle element in place, with smaller ones before it, so the lower
    // middle of an even count is the largest of that first half: for {4, 1, 3, 2}, alto is 3,
    // baixo is 2 and the median is 2.5.
    std::nth_element(valores.begin(), valores.begin() + static_cast<std::ptrdiff_t>(meio), valores.end());
    const double alto = valores[meio];
    if (valores.size() % 2 == 1) return alto;
    const double baixo = *std::max_element(valores.begin(), valores.begin() + static_cast<std::ptrdiff_t>(meio));
    return (baixo + alto) / 2;
}

Faixa faixaDaHistoria(std::span<const double> historia, const Regra& regra) {
    Faixa f;
    f.meses = static_cast<int>(historia.size());
    if (historia.empty()) return f;
    f.mediana = mediana(std::vector<double>(historia.begin(), historia.end()));
    std::vector<double> afastamentos;
    afastamentos.reserve(historia.size());
    for (const double v : historia) afastamentos.push_back(std::fabs(v - f.mediana));
    // Example: history {10, 12, 11, 30} has median 11.5 and distances {1.5, 0.5, 0.5, 18.5}, whose
    // median 1.0 gives desvio 1.4826; with 3 deviations the band runs from about 7.05 to 15.95, so
    // the odd 30 barely widens it.
    f.desvio = 1.4826 * mediana(std::move(afastamentos));
    f.minimo = f.mediana - regra.desvios * f.desvio;
    f.maximo = f.mediana + regra.desvios * f.desvio;
    f.definida = f.meses >= regra.minimoMeses;
    return f;
}

Marca marca(double valor, std::int64_t internacoes, const Faixa& faixa, const Regra& regra) {
    // History is checked first, so a month with both too little history and too few admissions is
    // SemHistoria.
    if (!faixa.definida) return Marca::SemHistoria;
    if (internacoes < regra.minimoInternacoes) return Marca::PoucosCasos;
    if (valor > faixa.maximo) return Marca::Acima;
    if (valor < faixa.minimo) return Marca::Abaixo;
    return Marca::Dentro;
}

const char* textoDaMarca(Marca m) {
    switch (m) {
    case Marca::Dentro: return "dentro";
    case Marca::Acima: return "acima";
    case Marca::Abaixo: return "abaixo";
    case Marca::SemHistoria: return "sem histórico";
    case Marca::PoucosCasos: return "poucos casos";
    }
    return "";
}

} // namespace zav::indicadores
