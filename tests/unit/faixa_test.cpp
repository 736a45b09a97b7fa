// The band a unit's month is judged against: median and robust deviation of its history, and the
// mark of a month's figure with the guards for short histories and few admissions.
#include "indicadores/faixa.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zav::indicadores;

TEST(Faixa, MedianAndRobustDeviation) {
    EXPECT_DOUBLE_EQ(mediana({}), 0);
    EXPECT_DOUBLE_EQ(mediana({7}), 7);
    EXPECT_DOUBLE_EQ(mediana({3, 1, 2}), 2);
    EXPECT_DOUBLE_EQ(mediana({4, 1, 3, 2}), 2.5);

    // One wild month barely moves the band: median 5, deviations {0,1,1,95,1} -> MAD 1.
    const std::vector<double> historia{5, 4, 6, 100, 5};
    const Faixa f = faixaDaHistoria(historia);
    EXPECT_TRUE(f.definida);
    EXPECT_EQ(f.meses, 5);
    EXPECT_DOUBLE_EQ(f.mediana, 5);
    EXPECT_DOUBLE_EQ(f.desvio, 1.4826);
    EXPECT_DOUBLE_EQ(f.minimo, 5 - 3 * 1.4826);
    EXPECT_DOUBLE_EQ(f.maximo, 5 + 3 * 1.4826);
}

TEST(Faixa, MarksWithTheirGuards) {
    const std::vector<double> historia{10, 12, 11, 9, 10, 11};  // median 10.5, MAD 0.5
    const Faixa f = faixaDaHistoria(historia);
    const double alto = 10.5 + 3 * 0.5 * 1.4826;
    const struct {
        double valor;
        long internacoes;
        Marca esperada;
    } cases[] = {
        {10.5, 100, Marca::Dentro},     {alto - 0.01, 100, Marca::Dentro}, {alto + 0.01, 100, Marca::Acima},
        {2, 100, Marca::Abaixo},        {50, 29, Marca::PoucosCasos},      {50, 30, Marca::Acima},
    };
    for (const auto& c : cases) EXPECT_EQ(marca(c.valor, c.internacoes, f), c.esperada) << c.valor << ' ' << c.internacoes;

    const std::vector<double> curta{10, 10};
    EXPECT_EQ(marca(1000, 1000, faixaDaHistoria(curta)), Marca::SemHistoria);

    Regra frouxa;
    frouxa.desvios = 10;
    frouxa.minimoInternacoes = 5;
    frouxa.minimoMeses = 2;
    EXPECT_EQ(marca(17, 5, faixaDaHistoria(historia, frouxa), frouxa), Marca::Dentro);
    EXPECT_EQ(marca(10.5, 1000, faixaDaHistoria(curta, frouxa), frouxa), Marca::Acima) << "steady history: any change is out";
    EXPECT_STREQ(textoDaMarca(Marca::SemHistoria), "sem histórico");
}

} // namespace
