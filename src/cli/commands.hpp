#pragma once
#include "cli_context.hpp"

namespace zav::cli {

struct Logon;

// Exit code of a command refused because the database belongs to another version or is not a
// production database.
inline constexpr int kExitVersao = 5;
// Logs on (logOn) and then applies the desktop's version and production rule.
Logon logOnCompatible(Context& ctx, const char* function = nullptr);

// A run with nothing to write (an empty result): no file stays at the output path, so an older
// file of that name is never taken for this run's (a script mailing it would send last month's).
// Raises Failure when the older file cannot be removed.
void removeOlderOutput(const std::string& out);

// Through a server, the work that changes or reads the whole database (creation, installation,
// backup) is the server administrator's: any other login is refused, exit code 3, saying that
// `what` ("A instalação") needs SYSDBA.
void exigeAdministradorDoServidor(const db::ConnectParams& params, const std::string& what);

int cmdInitDb(Context& ctx);
int cmdRelease(Context& ctx);
int cmdRestore(Context& ctx);
int cmdBackup(Context& ctx);
int cmdUsers(Context& ctx);
int cmdReport(Context& ctx);
// The report command's usage, with the options each built report offers.
std::string reportUsage();
int cmdReports(Context& ctx);
int cmdDefinitions(Context& ctx);
std::string definitionsUsage();
int cmdPrintSaved(Context& ctx);
int cmdPainel(Context& ctx);
int cmdAlertas(Context& ctx);
std::string alertasUsage();
int cmdIndicadores(Context& ctx);
int cmdFiltros(Context& ctx);
int cmdQuery(Context& ctx);

int cmdImport(Context& ctx);
int cmdRemove(Context& ctx);
int cmdRemessas(Context& ctx);
int cmdMonths(Context& ctx);

int cmdReduzida(Context& ctx);
int cmdLock(Context& ctx);

} // namespace zav::cli
