#pragma once
// Shared set-up of the DTS import tests: a consolidated database at the current layout in a
// scratch folder, archives written by the generator (cached per program run: the content
// depends only on the options), and a run with a fixed clock.
#include "db/session.hpp"
#include "dts_writer.hpp"
#include "importdts/import_run.hpp"
#include "line_sink.hpp"
#include "shell/settings.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zav::test {

class MemoSink : public LineSink {
public:
    void line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Small archives: a few hundred rows in all.
inline dtsgen::DtsOptions smallDts(std::string month = "201202", char kind = 'M', std::uint64_t seed = 1) {
    dtsgen::DtsOptions o;
    o.month = std::move(month);
    o.kind = kind;
    o.seed = seed;
    o.admissions = 25;
    o.linesPerAdmission = 3;
    o.hospitals = 3;
    o.thirdParties = 5;
    o.codes = 12;
    o.procedures = 20;
    o.procedureLinks = 10;
    o.cids = 10;
    return o;
}

inline std::string cacheKey(const dtsgen::DtsOptions& o) {
    std::string k = std::to_string(o.version) + o.month + o.municipality + o.kind + std::to_string(o.seed) + "|" +
                    std::to_string(o.admissions) + "|" + std::to_string(o.linesPerAdmission) + "|" +
                    (o.withoutControl ? "nc" : "") + o.archiveName + "|" + o.memberName + "|" + o.passwordHex;
    for (const auto& t : o.dropTables) k += "-" + t;
    for (const auto& c : o.dropColumns) k += "~" + c;
    return k;
}

// The archive for the options, written once per program run and copied into `folder`.
inline std::filesystem::path dtsArchive(const std::filesystem::path& folder, const dtsgen::DtsOptions& o) {
    static ScratchDir cache;
    static std::map<std::string, std::filesystem::path> made;
    static std::mutex m;
    std::filesystem::path source;
    {
        std::lock_guard<std::mutex> lock(m);
        auto& p = made[cacheKey(o)];
        if (p.empty()) {
            const auto sub = cache / std::to_string(made.size());
            std::filesystem::create_directories(sub);
            p = dtsgen::writeDtsArchive(sub, o);
        }
        source = p;
    }
    const auto to = folder / source.filename();
    std::filesystem::copy_file(source, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

// Every row of a table as text, sorted: equal snapshots mean equal contents.
inline std::vector<std::string> snapshotOf(db::Session& session, const std::string& table) {
    std::vector<std::string> rows;
    auto rs = session.query("select * from " + table);
    while (rs.next()) {
        std::string r;
        for (int i = 0; i < rs.columnCount(); ++i) r += (rs.isNull(i) ? std::string("<null>") : rs.text(i)) + "|";
        rows.push_back(r);
    }
    session.commit();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What an import may change, in one comparable value.
inline std::map<std::string, std::vector<std::string>> databaseStateOf(db::Session& session) {
    std::map<std::string, std::vector<std::string>> s;
    for (const char* t : {"TB_HAIH", "TB_HPA", "TB_HERR", "TB_HADV", "TB_HLA", "TB_HOPM", "TB_HRC", "TB_HVPRV",
                          "TB_HAIH_UL", "TB_HAIH_MSG", "TB_HA", "TB_TETO", "TB_CESAREA", "TB_TC", "TB_PRESTADOR",
                          "TB_C_D", "TU_PROCEDIMENTO", "TU_CID", "TB_GESTOR", "TB_PR", "TB_ESTAGIO_REMESSA"})
        s[t] = snapshotOf(session, t);
    return s;
}

class ImportTest : public ::testing::Test {
public:
    ImportTest() {
        std::filesystem::create_directories(dir.path() / "in");
        std::filesystem::create_directories(dir.path() / "tmp");
        session = std::make_unique<db::Session>(params());
    }

    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = dbPath;
        return p;
    }

    importdts::ImportOptions options() const {
        importdts::ImportOptions o;
        o.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
        o.archive.tempRoot = dir.path() / "tmp";
        o.archive.freeSpace = freeSpace;
        if (maxMember) o.archive.maxMemberBytes = maxMember;
        o.clock = [] { return std::string("12:00:00"); };
        return o;
    }

    std::filesystem::path archive(const dtsgen::DtsOptions& o) { return dtsArchive(dir.path() / "in", o); }

    struct ExtraColumn {
        std::string table, column, value;  // value: an SQL expression, "" leaves the column null
    };
    // An archive whose tables carry columns the consolidated layout does not have, as archives
    // of other producing versions do.
    std::filesystem::path archiveWithColumns(const dtsgen::DtsOptions& o, const std::vector<ExtraColumn>& extra,
                                             const std::vector<std::string>& thenRun = {}) {
        const auto work = dir.path() / "work";
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        const std::string name = dtsgen::defaultArchiveName(o);
        const auto member = work / (name.substr(0, name.size() - 4) + ".GDB");
        dtsgen::writeDtsDatabase(member, o);
        {
            db::ConnectParams p;
            p.database = member.string();
            db::Session dts(p);
            for (const auto& e : extra) {
                dts.execRaw("alter table " + e.table + " add " + e.column + " varchar(20)");
                if (!e.value.empty()) dts.exec("update " + e.table + " set " + e.column + " = " + e.value);
            }
            for (const auto& sql : thenRun) dts.exec(sql);
        }
        const auto to = dir.path() / "in" / name;
        dtsgen::zipMember(member, to, member.filename().string(), importdts::passwordFromHex(o.passwordHex));
        std::filesystem::remove_all(work);
        return to;
    }

    // Runs an import; answers run()'s verdict and keeps the memo lines.
    bool import(const std::vector<std::filesystem::path>& archives) {
        memo.lines.clear();
        importdts::ImportRun run(*session, memo, progress, options());
        const bool ok = run.run(archives);
        results = run.results();
        lastFailure = run.lastFailure();
        return ok;
    }

    std::int64_t count(const std::string& sql, const db::Params& p = {}) {
        auto rs = session->query(sql, p);
        const std::int64_t n = rs.next() ? rs.integer(0) : -1;
        rs.close();
        session->commit();
        return n;
    }

    std::vector<std::string> snapshot(const std::string& table) { return snapshotOf(*session, table); }
    std::map<std::string, std::vector<std::string>> databaseState() { return databaseStateOf(*session); }

    ScratchDir dir;
    std::string dbPath = copyFullDatabase(dir.path());
    std::unique_ptr<db::Session> session;
    MemoSink memo;
    NullProgress progress;
    std::function<std::uintmax_t(const std::filesystem::path&)> freeSpace;
    std::uintmax_t maxMember = 0;  // 0: the program's own ceiling
    std::vector<importdts::ArchiveResult> results;
    std::string lastFailure;
};

} // namespace zav::test
