// Deaths and the age at admission, the two patient rules the REDUZIDA file, the incoming
// upgrade's stay and every count of deaths or ages share: cases on both sides of each boundary.
#include "error.hpp"
#include "schema/idade_obito.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zav::schema;

TEST(IdadeObito, DeathsAreExitReasons41To43) {
    const struct {
        const char* motivo;
        bool obito;
    } cases[] = {
        {"41", true},  {"42", true},  {"43", true},   // the deaths
        {"40", false}, {"44", false}, {"49", false},  // other reasons beginning with 4
        {"51", false},                                // administrative closure
        {"12", false}, {"31", false}, {"4", false},  {"5", false},
        {" 43", true}, {"", false},   {"  ", false}, {"4X", false},
    };
    for (const auto& c : cases) EXPECT_EQ(saidaPorObito(std::string(c.motivo)), c.obito) << '[' << c.motivo << ']';
    for (int m : {41, 42, 43}) EXPECT_TRUE(saidaPorObito(m)) << m;
    for (int m : {0, 12, 40, 44, 49, 51}) EXPECT_FALSE(saidaPorObito(m)) << m;
}

TEST(IdadeObito, AgeAtAdmission) {
    const struct {
        const char* internacao;
        const char* nascimento;
        char unidade;
        int idade;
    } cases[] = {
        // Days, up to the day of the month coming round again.
        {"20120115", "20120115", '2', 0},   // born on the day of admission
        {"20120116", "20120115", '2', 1},
        {"20120115", "20120105", '2', 10},
        {"20121101", "20121030", '2', 2},   // across a month end, 2 days old
        {"20121107", "20121009", '2', 29},  // next month, the day not reached yet
        {"20121108", "20121009", '2', 30},  // a day short of a month
        {"20121109", "20121009", '3', 1},   // exactly one month
        {"20120101", "20111231", '2', 1},   // across the year end
        {"20120114", "20111215", '2', 30},
        {"20120115", "20111215", '3', 1},
        {"20120115", "20111225", '2', 21},
        {"20120105", "20111210", '2', 26},
        // Months whose days run out before the day of birth.
        {"20120229", "20120131", '2', 29},  // 31 is never reached in February
        {"20120301", "20120131", '3', 1},
        {"20120430", "20120131", '3', 2},
        {"20120229", "20120130", '2', 30},
        // Leap days.
        {"20120301", "20120201", '3', 1},   // February of 29 days
        {"20120310", "20120215", '2', 24},
        {"20120328", "20120229", '2', 28},
        {"20120329", "20120229", '3', 1},
        {"20130228", "20120229", '3', 11},  // the birthday of a leap day not reached on 28/02
        {"20130301", "20120229", '4', 1},
        // Months under a year.
        {"20120115", "20110920", '3', 3},
        {"20120310", "20110315", '3', 11},  // 361 days
        {"20120314", "20110315", '3', 11},  // 365 days across 29/02, the birthday not reached
        // Years, from the birthday on.
        {"20120315", "20110315", '4', 1},   // exactly one year
        {"20120115", "20091015", '4', 2},
        {"20120115", "19820116", '4', 29},
        {"20120115", "19620120", '4', 49},
        {"20120115", "19620115", '4', 50},
        // A hundred years and more.
        {"20120115", "19120116", '4', 99},
        {"20120114", "19120115", '4', 99},
        {"20120115", "19120115", '5', 0},   // exactly 100 years
        {"20120115", "19070110", '5', 5},
        {"20120115", "18830115", '5', 29},
        {"20120115", "18820116", '5', 29},
        {"20120115", "18820115", '0', 0},   // 130 years
        {"20120115", "18800101", '0', 0},
        // A birth after the admission is no age.
        {"20120115", "20120116", '0', 0},
    };
    for (const auto& c : cases) {
        const Idade i = idadeNaInternacao(c.internacao, c.nascimento);
        EXPECT_EQ(i.unidade, c.unidade) << c.internacao << " " << c.nascimento;
        EXPECT_EQ(i.idade, c.idade) << c.internacao << " " << c.nascimento;
    }
    for (const char* invalida : {"19801345", "20130229", "2012011", "2012O115"}) {
        EXPECT_THROW(idadeNaInternacao("20120115", invalida), zav::Error) << invalida;
        EXPECT_THROW(idadeNaInternacao(invalida, "20000101"), zav::Error) << invalida;
    }
}

} // namespace
