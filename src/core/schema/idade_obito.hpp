#pragma once
// Two rules about a patient that every part of the program counting deaths or ages shares, as the
// national reduced-AIH files write them: which exit reasons are deaths, and the age at admission
// as a unit and a number.
#include <string_view>

namespace zav::schema {

// Whether an exit reason (AH_MOT_SAIDA) is a death: 41, 42 and 43. The other reasons beginning
// with 4, and 51 (an administrative closure), are not.
bool saidaPorObito(int motivoSaida);
// The same for the column's text; blanks around it are ignored, anything not a number is not a death.
bool saidaPorObito(std::string_view motivoSaida);

// Units of the age (COD_IDADE).
inline constexpr char kIdadeIgnorada = '0';
inline constexpr char kIdadeDias = '2';
inline constexpr char kIdadeMeses = '3';
inline constexpr char kIdadeAnos = '4';
inline constexpr char kIdadeCentenas = '5';  // years beyond 100

struct Idade {
    char unidade = kIdadeDias;
    int idade = 0;
    friend bool operator==(const Idade&, const Idade&) = default;
};

// The age on the admission date from the birth date (both AAAAMMDD): whole years once the
// birthday is reached (100 to 129 years as unit 5 and the years beyond 100, 130 or more as
// unit 0 and 0); under a year, whole months once the day of the month is reached; under a month,
// the days. A birth after the admission gives unit 0 and 0. An invalid date raises zav::Error
// with the date-conversion text.
Idade idadeNaInternacao(std::string_view dtInternacao, std::string_view dtNascimento);

} // namespace zav::schema
