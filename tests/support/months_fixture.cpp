#include "support/months_fixture.hpp"

#include "db/session.hpp"
#include "dts_writer.hpp"
#include "error.hpp"
#include "importdts/import_run.hpp"
#include "line_sink.hpp"
#include "progress.hpp"
#include "shell/settings.hpp"
#include "support/scratch.hpp"

#include <filesystem>
#include <mutex>

namespace zav::test::months {

namespace {

class Memo : public LineSink {
  public:
    void line(const std::string& text) override { lines += text + "\n"; }
    std::string lines;
};

std::string make(const ScratchDir& dir) {
    const std::string file = copyFullDatabase(dir.path());
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "tmp");

    dtsgen::DtsOptions o;
    o.municipality = kMun;
    o.otherMunicipality = kOutroMun;
    o.seed = 11;
    o.admissions = 80;
    o.linesPerAdmission = 3;
    o.hospitals = 4;
    o.thirdParties = 4;
    o.codes = 12;
    o.procedures = 20;
    o.procedureLinks = 10;
    o.cids = 10;
    o.opmSuppliers = 3;
    const auto archives = dtsgen::writeDtsArchives(dir / "in", o, kMeses, "EM");

    db::ConnectParams p;
    p.database = file;
    db::Session session(p);
    importdts::ImportOptions io;
    io.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
    io.archive.tempRoot = dir / "tmp";
    io.clock = [] { return std::string("12:00:00"); };
    Memo memo;
    NullProgress progress;
    importdts::ImportRun run(session, memo, progress, io);
    if (!run.run(archives)) throw zav::Error("Importação do banco de teste falhou: " + run.lastFailure());
    for (const auto& r : run.results())
        if (r.outcome != importdts::ArchiveResult::Outcome::Imported)
            throw zav::Error("Arquivo não importado: " + r.remessa + "\n" + memo.lines);
    return file;
}

} // namespace

const std::string& database() {
    static std::mutex m;
    static ScratchDir dir;
    static std::string file;
    std::lock_guard<std::mutex> lock(m);
    if (file.empty()) file = make(dir);
    return file;
}

} // namespace zav::test::months
