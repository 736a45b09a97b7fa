#pragma once
#include "cli_context.hpp"

namespace zav::cli {

int cmdInitDb(Context& ctx);
int cmdRelease(Context& ctx);

} // namespace zav::cli
