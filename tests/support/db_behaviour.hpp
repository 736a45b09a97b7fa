#pragma once
// Checks of the database layer that must hold the same on the embedded engine and over the
// network; run by the embedded and the network test groups alike.
#include "db/session.hpp"

namespace zav::test {

void checkTextAndParameters(db::Session& session);
void checkNumbersDatesAndNulls(db::Session& session);
void checkErrorsCarryEngineCodes(db::Session& session);

} // namespace zav::test
