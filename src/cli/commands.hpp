#pragma once
#include "cli_context.hpp"

namespace zav::cli {

int cmdInitDb(Context& ctx);
int cmdRelease(Context& ctx);
int cmdRestore(Context& ctx);
int cmdUsers(Context& ctx);
int cmdReport(Context& ctx);
int cmdReports(Context& ctx);
int cmdPrintSaved(Context& ctx);
int cmdQuery(Context& ctx);

int cmdImport(Context& ctx);
int cmdRemove(Context& ctx);
int cmdRemessas(Context& ctx);
int cmdMonths(Context& ctx);

int cmdReduzida(Context& ctx);

} // namespace zav::cli
