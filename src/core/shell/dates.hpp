#pragma once
#include <string_view>

namespace zav::shell {

// Days from first to last, both ends counted ("20090501", "20090510" gives 10). Dates are
// AAAAMMDD texts; an invalid date raises zav::Error.
int DiasEntre(std::string_view first, std::string_view last);

// Days from first to last, both included, that are neither Saturday nor Sunday; 0 when last
// precedes first.
int DiasUteis(std::string_view first, std::string_view last);


} // namespace zav::shell
