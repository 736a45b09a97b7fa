/*
 * Computes one admission's stay in days from its dates, identity kind and exit reason, using
 * shell::DiasEntre for the day difference and saidaPorObito among the reasons that rule out the
 * extra day.
 */
#include "schema/permanencia.hpp"

#include "schema/idade_obito.hpp"
#include "shell/dates.hpp"

#include <string>

namespace zav::schema {

int stayDays(std::string_view exitDate, std::string_view admissionDate, int identKind, int exitReason) {
    int s;
    if (identKind == 5) {
        // "20120315" becomes "20120301", so the count runs from the first of the exit month.
        const std::string first = std::string(exitDate.substr(0, 6)) + "01";
        s = shell::DiasEntre(first, exitDate);
    } else {
        s = shell::DiasEntre(admissionDate, exitDate) - 1;
    }
    const bool transferOrDeath = (exitReason >= 21 && exitReason <= 28) || exitReason == 31 || saidaPorObito(exitReason);
    if (identKind == 1 && !transferOrDeath && exitDate == "20071231" && exitReason == 51) s += 1;
    if (s == 0) s = 1;
    return s;
}

} // namespace zav::schema
