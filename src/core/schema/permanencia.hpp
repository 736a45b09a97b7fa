#pragma once
// The stay in days of one admission, as the upgrade of incoming databases recomputes the day
// counts and as the indicators average it: the import and the indicators share this one rule.
#include <string_view>

namespace zav::schema {

// Stay in days of one admission: exit date E and admission date A as AAAAMMDD, identity kind
// K and exit reason R (both as integers). A continuation AIH (kind 5) counts from the first day
// of its exit month, any other from the day after the admission; an exit on 31/12/2007 of a
// first AIH closed administratively (51) counts one day more; a stay of zero days counts one.
// An invalid date raises zav::Error (the date conversion's text).
int stayDays(std::string_view exitDate, std::string_view admissionDate, int identKind, int exitReason);

} // namespace zav::schema
