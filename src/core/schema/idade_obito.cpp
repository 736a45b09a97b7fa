#include "schema/idade_obito.hpp"

#include "shell/dates.hpp"
#include "util/text.hpp"

#include <charconv>

namespace zav::schema {

bool saidaPorObito(int motivoSaida) { return motivoSaida >= 41 && motivoSaida <= 43; }

bool saidaPorObito(std::string_view motivoSaida) {
    const std::string_view t = util::trimView(motivoSaida);
    int n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    return ec == std::errc() && end == t.data() + t.size() && saidaPorObito(n);
}

Idade idadeNaInternacao(std::string_view a, std::string_view b) {
    const int dias = shell::DiasEntre(b, a) - 1;  // validates both dates
    if (dias < 0) return {kIdadeIgnorada, 0};
    auto part = [](std::string_view s, std::size_t pos, std::size_t len) {
        int v = 0;
        for (char c : s.substr(pos, len)) v = v * 10 + (c - '0');
        return v;
    };
    // Months from the birth month to the admission month, less one while the day of the month
    // has not come round again.
    const int meses = (part(a, 0, 4) - part(b, 0, 4)) * 12 + part(a, 4, 2) - part(b, 4, 2) -
                      (part(a, 6, 2) < part(b, 6, 2) ? 1 : 0);
    const int anos = meses / 12;
    if (anos >= 130) return {kIdadeIgnorada, 0};
    if (anos >= 100) return {kIdadeCentenas, anos - 100};
    if (anos >= 1) return {kIdadeAnos, anos};
    if (meses >= 1) return {kIdadeMeses, meses};
    return {kIdadeDias, dias};
}

} // namespace zav::schema
