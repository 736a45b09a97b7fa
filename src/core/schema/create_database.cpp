/*
 * Builds a new consolidated database and checks whether an attached one is consolidated.
 * createBaseDatabase creates the file, runs the base schema and seed statements in order, then
 * fills states and municipalities from the compiled-in tab-separated table. Any failure drops the
 * new database before the error goes on. consolidatedDatabaseRefusal looks only for three tables
 * and a single control row.
 */
#include "schema/create_database.hpp"

#include "db/interrupt.hpp"
#include "db/charset.hpp"
#include "db/session.hpp"
#include "error.hpp"
#include "schema/base_schema.hpp"

#include <cstddef>
#include <filesystem>
#include <set>
#include <string_view>

namespace zav::embedded {
// The compiled-in table of states and municipalities, read as text of exactly this many bytes; it
// need not end in a null.
extern const char municipios_tsv[];
extern const std::size_t municipios_tsv_size;
} // namespace zav::embedded

namespace zav::schema {

namespace {
// Splits one line at every tab and keeps empty fields: "a\t\tb" gives three fields, and a line
// with no tab gives one.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}
} // namespace

std::string consolidatedDatabaseRefusal(db::Session& session) {
    std::string missing;
    for (const char* table : {"TB_CONTROLE", "TB_HAIH", "TB_CA_AUSR"}) {
        auto rs = session.query("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :pT", {{"pT", std::string(table)}});
        // Missing names are joined by ", " so the refusal lists every missing table at once.
        if (!rs.next()) missing += (missing.empty() ? "" : ", ") + std::string(table);
    }
    if (!missing.empty()) return "não tem a(s) tabela(s) " + missing;
    auto rs = session.query("select count(*) from TB_CONTROLE");
    // The control row is counted only once all three tables exist; zero rows or more than one is a
    // refusal.
    if (!rs.next() || rs.integer(0) != 1) return "TB_CONTROLE não tem a linha das versões";
    return {};
}

void loadStatesAndMunicipalities(db::Session& session) {
    const std::string_view data(embedded::municipios_tsv, embedded::municipios_tsv_size);
    db::Statement uf = session.prepare("insert into TB_UF (UF_COD, UF_SIGLA, UF_NOME) values (:pCOD, :pSIGLA, :pNOME)");
    db::Statement mun =
        session.prepare("insert into TB_MUN (MUN_COD, MUN_NOME, MUN_UF) values (:pCOD, :pNOME, :pUF)");
    std::set<std::string> states;
    std::size_t pos = 0;
    bool header = true;
    // The first non-empty line is the header, and blank lines are skipped; a trailing "\r" is
    // removed so CRLF text parses too.
    while (pos < data.size()) {
        auto eol = data.find('\n', pos);
        if (eol == std::string_view::npos) eol = data.size();
        std::string_view line = data.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const auto f = splitTabs(line);
        // Fields are state code, abbreviation, state name, municipality code and municipality
        // name.
        if (f.size() != 5) throw Error("Tabela de municípios inválida: " + std::string(line));
        const std::string ufCod(f[0]);
        // A state is inserted only the first time its code appears; a non-numeric code makes
        // std::stoll throw.
        if (states.insert(ufCod).second) {
            uf.set("pCOD", std::stoll(ufCod)).set("pSIGLA", std::string(f[1])).set("pNOME", std::string(f[2]));
            uf.execute();
        }
        mun.set("pCOD", std::string(f[3])).set("pNOME", std::string(f[4])).set("pUF", ufCod);
        mun.execute();
    }
    // Everything is committed in one step after the last row, so a failed line leaves nothing of
    // the lists.
    session.commit();
}

db::Connection createBaseDatabase(const db::ConnectParams& params) {
    db::Connection created = db::Connection::create(params);
    try {
        // The engine creates the file readable and writable by its group; on this computer
        // the database is its owner's alone (whoever opens the file embedded is its master).
        // On a server the file belongs to the server's own account and stays as it made it.
        if (!db::isRemoteName(params.database))
            std::filesystem::permissions(db::utf8ToCp1252(params.database),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace);
        db::Session session(std::move(created));
        // Each statement commits on its own and a commit cannot be cancelled: an interruption
        // (SIGINT/SIGTERM) is looked at between them.
        auto run = [&](const std::string& sql) {
            if (db::interruptRequested()) throw zav::Error("criação do banco de dados interrompida");
            session.execRaw(sql);
        };
        for (const auto& sql : baseSchemaStatements()) run(sql);
        for (const auto& sql : baseSeedStatements()) run(sql);
        loadStatesAndMunicipalities(session);
    } catch (...) {
        // Never leave a half-made database behind.
        try {
            // The drop needs a fresh attachment; a failure while dropping is swallowed so the
            // original error is the one rethrown.
            db::Connection again = db::Connection::attach(params);
            again.dropDatabase();
        } catch (...) {
        }
        throw;
    }
    // The session above has gone out of scope by now; the caller gets a new attachment to the
    // finished database.
    return db::Connection::attach(params);
}

} // namespace zav::schema
