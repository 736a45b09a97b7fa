// The patient as the alerts show him: initials only, accented capitals kept whole, the particles
// of a name left out; and the dates the alerts can measure.
#include "alertas/alertas.hpp"
#include "shell/dates.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AlertasIniciais, OneLetterAndADotPerWordButTheParticles) {
    const struct {
        const char* nome;
        const char* iniciais;
    } casos[] = {
        {"MARIA DA SILVA SANTOS", "M.S.S."},
        {"JOSÉ DE ÉVORA", "J.É."},
        {"  ana   dos  anjos e lima ", "A.A.L."},
        {"ÚRSULA", "Ú."},
        {"J. R. R. TOLKIEN", "J.R.R.T."},
        {"DAS DORES", "D."},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(zav::alertas::iniciais(c.nome), c.iniciais) << c.nome;
}

TEST(AlertasDatas, OnlyCalendarDatesAreValid) {
    for (const char* d : {"20120229", "20000229", "20121231", "201206011"}) EXPECT_TRUE(zav::shell::dataValida(d)) << d;
    for (const char* d : {"20110229", "19000229", "20120631", "20121301", "20120600", "2012061", "        ", "2012-6-1", ""})
        EXPECT_FALSE(zav::shell::dataValida(d)) << d;
}

} // namespace
