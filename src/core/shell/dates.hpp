#pragma once
#include "db/value.hpp"

#include <string>
#include <string_view>

namespace zav::shell {

// Days from first to last, both ends counted ("20090501", "20090510" gives 10). Dates are
// AAAAMMDD texts; an invalid date raises zav::Error.
int DiasEntre(std::string_view first, std::string_view last);

// Whether an AAAAMMDD text is a date of the calendar (what DiasEntre takes without raising).
bool dataValida(std::string_view aaaammdd);

// Days from first to last, both included, that are neither Saturday nor Sunday; 0 when last
// precedes first.
int DiasUteis(std::string_view first, std::string_view last);

// The computer's local date and time, to the second: what reports print as their time of printing.
db::Timestamp agora();

// A DDMMAAAA date as AAAAMMDD: characters 5-8, then 3-4, then 1-2 (a shorter text gives the
// parts it has).
std::string DataAAAAMMDD(std::string_view ddmmaaaa);

} // namespace zav::shell
