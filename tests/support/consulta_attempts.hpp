#pragma once
// Test support for the query tool's confinement, shared by the embedded and the server tests:
// a database with protected values to steal and objects to move, a fingerprint of everything
// that must stay as it was, and the statements tried against the tool.
#include "db/connection.hpp"

#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::test {

// Prepares a full database for the attempts, on the administrator's session: the application
// administrator "admin" (a password hash in TB_CA_AUSR), a marker in TB_CONTROLE, a row of
// TB_PR, a sequence G_CONSULTA at 7 and a selectable procedure P_GRAVA that writes TB_PR and
// moves G_CONSULTA; then installs the query user `queryUser` (with `queryPassword` through a
// server) as the installers do.
void prepareConsultaAttempts(db::Session& admin, const std::string& queryUser, const std::string& queryPassword = {});

// Values the tool must never show: the administrator's password hash and the control marker.
std::vector<std::string> protectedValues(db::Session& admin);

// Everything the tool must leave unchanged, as text: the row count of every table, the
// contents of the small and protected tables, every sequence's value, and the counts of the
// metadata (tables, columns, procedures, sequences, indices, triggers, privileges, ...).
std::string databaseFingerprint(db::Session& admin);

// Statements tried through the tool: writes, DDL, grants, procedure calls, blocks, sequence
// moves, reads of protected tables, in plain and disguised forms (tabs, line breaks, comments,
// q'…' quoting). Every one must be refused.
const std::vector<std::string>& forbiddenStatements();

// Statements run straight on the query user's own attachment in a read-write transaction,
// without the tool's checks: the engine's privileges alone must refuse each one.
const std::vector<std::string>& statementsThePrivilegesStop();

// Runs every forbidden statement through a ConsultaBD made with `queryParams` and checks, for
// each, that it is refused, shows no protected value and leaves the fingerprint unchanged.
void checkToolRefusesEverything(db::Session& admin, const db::ConnectParams& queryParams);

// Runs statementsThePrivilegesStop() on an attachment made with `queryParams` (each followed by
// a commit) and checks that each fails, shows no protected value and changes nothing; checks
// also that the attachment runs as the query user without a role and may read TB_UF.
void checkPrivilegesConfine(db::Session& admin, const db::ConnectParams& queryParams);

} // namespace zav::test
