/*
 * Imports a list of DTS archives into the consolidated database. run() takes the import module
 * lock, waiting while another import holds it, and keeps a server watch in watch_ for its whole
 * length. It then calls importOne for each archive in order. importOne runs the cheap checks
 * first. It then does all of one archive's work in one transaction of the consolidated session:
 * delete old rows, open the archive, check and upgrade its version, transfer the tables, record
 * the month, fix manager names, insert the load record, commit. On any failure it rolls that
 * transaction back and turns the error into an ImportError whose text names the current stage.
 */
#include "importdts/import_run.hpp"

#include "db/db_error.hpp"
#include "db/server_watch.hpp"
#include "db/session.hpp"
#include "importdts/incoming_upgrade.hpp"
#include "shell/controle.hpp"
#include "shell/module_lock.hpp"
#include "util/text.hpp"

#include <ibase.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <system_error>

namespace fs = std::filesystem;

namespace zav::importdts {

namespace {

// Puts "remessa (i/n) " in front of every stage the transfer reports.
class PrefixedProgress : public Progress {
public:
    PrefixedProgress(Progress& inner, std::string prefix) : inner_(inner), prefix_(std::move(prefix)) {}
    // Only the stage name gets the prefix; advance, finish and cancelled pass straight through, so
    // a cancel on the outer progress still stops the transfer.
    void start(const std::string& stage, std::int64_t total) override { inner_.start(prefix_ + stage, total); }
    void advance(std::int64_t items) override { inner_.advance(items); }
    void finish() override { inner_.finish(); }
    bool cancelled() override { return inner_.cancelled(); }

private:
    Progress& inner_;
    std::string prefix_;
};

std::string systemClock() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r gives local time without the shared buffer of localtime; the 16-byte buffer
    // easily holds "HH:MM:SS" and its terminator.
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

std::string fourDigits(int version) {
    // Left-pads with zeros to at least four characters, e.g. 37 gives "0037"; longer numbers are
    // kept whole, never cut.
    std::string s = std::to_string(version);
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

std::int64_t countOf(db::Transaction& tr, const std::string& sql, const std::string& name, const std::string& value) {
    db::Statement st(tr, sql);
    st.set(name, value);
    auto rs = st.open();
    // Reads the first column of the first row; a query with no rows counts as 0.
    return rs.next() ? rs.integer(0) : 0;
}

// Rolls back the archive in hand; a connection already lost has nothing left to undo.
void undo(db::Transaction& tr) {
    // A rollback that itself fails with zav::Error is swallowed, so the caller reports the
    // original failure rather than this one.
    try {
        tr.rollback();
    } catch (const zav::Error&) {
    }
}

// The name the engine gives after one of its lines ("-Table unknown" then "-TB_X").
std::string nameAfter(const std::string& text, const std::string& line) {
    const auto at = text.find(line + "\n-");
    if (at == std::string::npos) return {};
    const auto start = at + line.size() + 2;
    auto end = text.find('\n', start);
    return util::rtrim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// The stage of the commit that makes an archive loaded.
constexpr const char* kStageCommit = "ao confirmar a gravação";

} // namespace

std::string describeDbFailure(const zav::Error& error) {
    const std::string text = error.what();
    // Error codes are only checked on db::Error; any other zav::Error is judged by its text alone.
    const auto* dbe = dynamic_cast<const db::Error*>(&error);
    auto has = [&](std::intptr_t code) { return dbe && dbe->hasCode(code); };
    // Handles the "-Table NAME does not exist" form; the 7 skipped characters are "-Table ", so
    // "-Table TB_HA does not exist" gives "TB_HA".
    if (const auto at = text.find("-Table "); at != std::string::npos && text.find(" does not exist", at) != std::string::npos) {
        const auto start = at + 7;
        return "falta a tabela " + text.substr(start, text.find(" does not exist", at) - start) + " no banco de dados";
    }
    if (has(isc_dsql_relation_err) || text.find("Table unknown") != std::string::npos) {
        const std::string table = nameAfter(text, "-Table unknown");
        return table.empty() ? "falta uma tabela no banco de dados" : "falta a tabela " + table + " no banco de dados";
    }
    if (has(isc_dsql_field_err) || text.find("Column unknown") != std::string::npos) {
        const std::string column = nameAfter(text, "-Column unknown");
        return column.empty() ? "falta uma coluna no banco de dados" : "falta a coluna " + column + " no banco de dados";
    }
    if (text.find("No space left") != std::string::npos || text.find("Disk full") != std::string::npos)
        return "sem espaço em disco";
    if (has(isc_io_error)) return "erro de leitura ou gravação em disco";
    // The checks run in order and the first match wins, so a damaged-file text beats the key and
    // conflict checks below.
    if (has(isc_db_corrupt) || has(isc_bad_db_format) || text.find("corrupt") != std::string::npos ||
        text.find("not a valid database") != std::string::npos)
        return "banco de dados danificado";
    if (dbe && dbe->isDuplicateKey()) return "linha que já existe no banco consolidado (chave repetida)";
    if (dbe && dbe->isUpdateConflict()) return "registro em uso por outra estação";
    return {};
}

bool validMonth(std::string_view month) {
    if (month.size() != 6) return false;
    for (char c : month)
        if (c < '0' || c > '9') return false;
    // Only the month part is range-checked: "202413" and "202400" fail, while any four-digit year
    // passes.
    const int mm = (month[4] - '0') * 10 + (month[5] - '0');
    return mm >= 1 && mm <= 12;
}

bool isLoaded(ArchiveResult::Outcome outcome) {
    return outcome == ArchiveResult::Outcome::Imported || outcome == ArchiveResult::Outcome::AlreadyLoaded;
}

bool ImportRun::allLoaded() const {
    // An empty list answers true. run() only appends to results_, so this covers every run made on
    // this object.
    for (const auto& r : results_)
        if (!isLoaded(r.outcome)) return false;
    return true;
}

const std::vector<std::pair<const char*, const char*>>& importCleanupOrder() {
    // Built once on first call; deleteRemessaRows deletes in this list's order, so a table's
    // position here is its delete order.
    static const std::vector<std::pair<const char*, const char*>> order = {
        {"tb_ha", "ha_no_arq_remessa"},          {"tb_teto", "te_no_arq_remessa"},
        {"tb_cesarea", "ce_no_arq_remessa"},     {"tb_tc", "tc_no_arq_remessa"},
        {"tb_haih", "ah_no_arq_remessa"},        {"tb_hrc", "rc_no_arq_remessa"},
        {"tb_hvprv", "vprv_no_arq_remessa"},     {"tb_hpa", "pa_no_arq_remessa"},
        {"tb_hopm", "opm_no_arq_remessa"},       {"tb_herr", "er_no_arq_remessa"},
        {"tb_hadv", "ad_no_arq_remessa"},        {"tb_hla", "la_no_arq_remessa"},
        {"tb_haih_ul", "aul_no_arq_remessa"},    {"tb_haih_msg", "ams_no_arq_remessa"},
        {"tb_prestador", "prest_no_arq_remessa"},
    };
    return order;
}

ImportRun::ImportRun(db::Session& consolidated, LineSink& memo, Progress& progress, ImportOptions options)
    : session_(consolidated), memo_(memo), progress_(progress), options_(std::move(options)) {
    // An empty clock is replaced here so prefix() can always call it.
    if (!options_.clock) options_.clock = systemClock;
}

std::string ImportRun::prefix() const { return options_.clock() + " - "; }

bool ImportRun::run(const std::vector<fs::path>& archives) {
    // Imports of one database go one after the other, and never while another module works.
    shell::TControle controle(session_.transaction(), 0, 0, 0);
    // The lock is tried on the consolidated session's transaction before anything of the archives
    // is touched.
    shell::ModuleLock lock(controle, shell::kModuloImportandoDTS);
    const auto started = std::chrono::steady_clock::now();
    bool told = false;
    // Waits only while the holder is the import module itself; another module raises
    // SistemaOcupado at once. It polls every 500 ms, checks for a cancel, writes its memo line
    // only once, and gives up after waitSeconds.
    while (!lock.held()) {
        if (lock.holder() != shell::kModuloImportandoDTS) throw shell::SistemaOcupado(lock.busyText());
        if (progress_.cancelled()) throw Cancelled();
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(options_.waitSeconds))
            throw shell::SistemaOcupado(lock.busyText());
        if (!told) memo_.line(prefix() + "Aguardando o fim de outra importação neste banco de dados...");
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        lock.retry();
    }
    // A server that stops answering is noticed and its connection cut, so no call waits on it for ever.
    db::ServerWatch watch(session_.connection().params());
    // Resets watch_ to null on every way out of run(), throws included, so importOne never sees a
    // watch that is gone. The initializer assigns watch_ and binds slot to it in one step.
    struct Watching {
        const db::ServerWatch*& slot;
        ~Watching() { slot = nullptr; }
    } watching{watch_ = &watch};
    const std::size_t n = archives.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Shown in every line of the archive, e.g. "(2/5)".
        const std::string counter = "(" + std::to_string(i + 1) + "/" + std::to_string(n) + ")";
        ArchiveResult result;
        result.remessa = remessaName(archives[i]);
        if (options_.archiveStarted) options_.archiveStarted(i + 1, n, result.remessa);
        result.outcome = importOne(archives[i], counter, result);
        results_.push_back(result);
        // Only extraction and open failures stop the run with false. Other outcomes go on to the
        // next archive. An exception from importOne leaves the run with that archive unrecorded in
        // results_.
        if (result.outcome == ArchiveResult::Outcome::ExtractFailed || result.outcome == ArchiveResult::Outcome::OpenFailed)
            return false;
    }
    return true;
}

ArchiveResult::Outcome ImportRun::importOne(const fs::path& archive, const std::string& counter, ArchiveResult& result) {
    using Outcome = ArchiveResult::Outcome;
    const std::string name = result.remessa;
    db::Transaction& tr = session_.transaction();
    // Whatever the session read before belongs to no archive.
    tr.commit();

    if (archive.empty() || name.empty()) {
        memo_.line(prefix() + "\"\" " + counter + " NOME DE ARQUIVO DTS INVÁLIDO");
        return Outcome::BadName;
    }
    // A name the 21-character remessa columns cannot hold as it is would be stored altered.
    if (!storableRemessaName(name)) {
        memo_.line(prefix() + name + " " + counter + " NOME DE ARQUIVO DTS INVÁLIDO");
        return Outcome::BadName;
    }
    {
        std::error_code ec;
        // With an error_code, a status that cannot be read comes back as unknown, and exists() is
        // false for it, so such a path is reported as not found.
        const auto st = fs::status(archive, ec);
        if (!fs::exists(st)) {
            memo_.line(prefix() + name + " " + counter + " ARQUIVO NÃO ENCONTRADO");
            return Outcome::NotFound;
        }
        if (!fs::is_regular_file(st)) {
            memo_.line(prefix() + name + " " + counter + " NÃO É UM ARQUIVO");
            return Outcome::NotAFile;
        }
    }
    // A row in TB_ESTAGIO_REMESSA for the name is what marks an archive as loaded; the INSERT at
    // the end writes it.
    if (countOf(tr, "select count(*) from tb_estagio_remessa where no_arq_remessa = :pREMESSA", "pREMESSA", name) > 0) {
        tr.commit();
        memo_.line(prefix() + name + " " + counter + " DTS JÁ CARREGADO");
        return Outcome::AlreadyLoaded;
    }
    const std::string month = archiveMonth(name);
    // A plain text comparison. A name too short for the month gives "", which sorts below
    // "200801", so it is reported as too old rather than as a bad name.
    if (month < "200801") {
        tr.commit();
        memo_.line(prefix() + name + " " + counter + " DTS ANTERIOR A 01/2008 NÃO É CARREGADO");
        return Outcome::TooOld;
    }
    // Characters 12 to 17 that are no month would record a month that does not exist.
    if (!validMonth(month)) {
        tr.commit();
        memo_.line(prefix() + name + " " + counter + " NOME DE ARQUIVO DTS INVÁLIDO (COMPETÊNCIA " + month + ")");
        return Outcome::BadName;
    }

    // What the archive is going through, for the one line that tells why it was not loaded.
    std::string stage;
    // From here to the load record everything happens in one transaction: an import that
    // breaks off anywhere leaves nothing of this archive in the database.
    try {
        stage = "erro ao preparar a importação";
        // Removes any rows this remessa left before, inside the same transaction, so a rollback
        // restores them too.
        deleteRemessaRows(name);
        memo_.line(prefix() + name + " " + counter);

        // Held by pointer so the extracted copy and its connection go away on every exit from this
        // block.
        std::unique_ptr<OpenedDts> dts;
        try {
            dts = std::make_unique<OpenedDts>(archive, options_.archive);
        } catch (const ExtractError& e) {
            // The rollback also undoes the deletes made by deleteRemessaRows.
            tr.rollback();
            memo_.line(prefix() + "Erro na extração do BD zipado");
            lastFailure_ = name + ": " + e.what();
            lastFailureDetail_ = e.detail();
            return Outcome::ExtractFailed;
        } catch (const OpenError& e) {
            tr.rollback();
            memo_.line(prefix() + "Erro na abertura do banco de dados");
            const std::string why = describeDbFailure(e);
            lastFailure_ = name + ": o arquivo não contém um banco de dados legível (" +
                           (why.empty() ? std::string("danificado ou de outro formato") : why) + ").";
            lastFailureDetail_ = e.what();
            return Outcome::OpenFailed;
        }

        stage = "versão do DTS ilegível (o banco de dados do DTS não tem a tabela TB_CONTROLE ou está danificado)";
        result.version = readDtsVersion(dts->session().transaction());
        // Ends the read on the DTS session before the upgrade works on it.
        dts->session().transaction().commit();
        // A refused version is an outcome, not an error: the run goes on with the next archive.
        if (!isAcceptedVersion(result.version)) {
            tr.rollback();
            memo_.line(refusedVersionLine(result.version));
            return Outcome::RefusedVersion;
        }
        // Each stage is set just before its step, so a failure tells the user which step broke.
        stage = "o banco de dados do DTS não tem o que a competência " + month + " exige";
        upgradeIncoming(dts->session(), result.version, name, month);

        stage = "erro ao copiar as tabelas do DTS";
        PrefixedProgress progress(progress_, name + " " + counter + " ");
        // Reads through the DTS session's transaction and writes through tr, the consolidated one.
        result.tables = transferArchive(dts->session().transaction(), tr, month, name, progress);
        for (const auto& t : result.tables)
            if (!t.leftOut.empty()) {
                std::string cols;
                // Joins the column names with ", " between them.
                for (const auto& c : t.leftOut) cols += (cols.empty() ? "" : ", ") + c;
                memo_.line(prefix() + name + " " + counter + " " + t.source + ": colunas não copiadas (o banco consolidado não as tem): " + cols);
            }
        stage = "erro ao registrar a competência e o arquivo";
        recordMonth(month);
        fixManagerNames();
        db::Statement record(tr, "INSERT INTO TB_ESTAGIO_REMESSA VALUES (:pREMESSA, :pVERSAO)");
        record.set("pREMESSA", name).set("pVERSAO", fourDigits(result.version));
        record.execute();
        // Set just before the commit, so a connection lost now can be told apart from one lost
        // earlier.
        stage = kStageCommit;
        tr.commit();
        dts->close();
        return Outcome::Imported;
    } catch (const Cancelled&) {
        undo(tr);
        throw;
    } catch (const ColumnMismatch& e) {
        undo(tr);
        throw ImportError(name + ": " + e.what() + " O arquivo não foi carregado.", "");
    } catch (const zav::Error& e) {
        // Undo the archive in hand; the user gets one line, the engine's text goes with it.
        undo(tr);
        const auto* lost = dynamic_cast<const db::Error*>(&e);
        // A lost connection is seen either in the error itself or from the server watch, which may
        // cut the connection first.
        if ((lost && lost->isConnectionLost()) || (watch_ && watch_->lost())) {
            // Lost before the commit was sent: the server drops the unfinished transaction. Lost
            // during the commit: the answer never came, and only the database can tell.
            const std::string kept = stage == kStageCommit
                                         ? "não se sabe se o arquivo ficou carregado: confira com a lista de arquivos "
                                           "carregados quando o servidor voltar"
                                         : "nada do arquivo foi mantido no banco de dados; importe-o de novo quando o "
                                           "servidor voltar";
            throw ImportError(name + ": a conexão com o servidor do banco de dados foi perdida (" +
                                  (stage == kStageCommit ? std::string("ao gravar o arquivo") : stage) + "); " + kept + ".",
                              e.what());
        }
        const std::string why = describeDbFailure(e);
        const auto* dbe = dynamic_cast<const db::Error*>(&e);
        // An unrecognised database error shows only the stage. A non-database error shows its own
        // text. A recognised failure shows the stage with its reason.
        const std::string line = why.empty() ? (dbe ? stage : std::string(e.what())) : stage + ": " + why;
        // The engine text goes into detail only for database errors or recognised failures.
        throw ImportError(name + ": " + line + ". O arquivo não foi carregado.", dbe || !why.empty() ? e.what() : "");
    } catch (...) {
        // Anything else is rolled back and passed on unchanged.
        undo(tr);
        throw;
    }
}

void ImportRun::deleteRemessaRows(const std::string& remessa) {
    for (const auto& [table, column] : importCleanupOrder()) {
        // Table and column come from the fixed list; only the remessa name is bound as a
        // parameter.
        db::Statement st(session_.transaction(), std::string("delete from ") + table + " where " + column + " = :pREMESSA");
        st.set("pREMESSA", remessa);
        st.execute();
    }
}

void ImportRun::recordMonth(const std::string& month) {
    db::Transaction& tr = session_.transaction();
    // A month already recorded keeps its row as it is.
    if (countOf(tr, "select count(*) from tb_pr where pr_cmpt = :pCMPT", "pCMPT", month) > 0) return;
    // New months are written with PR_CONCLUIDO 'S' and PR_SITUACAO '1'.
    db::Statement st(tr, "INSERT INTO TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO)VALUES ( :pCMPT,'S','1')");
    st.set("pCMPT", month);
    st.execute();
}

void ImportRun::fixManagerNames() {
    db::Transaction& tr = session_.transaction();
    std::vector<std::pair<std::string, std::string>> renames;  // code, new name
    {
        // Pairs each manager with the municipality whose code is characters 2 to 7 of GE_COD_OE.
        // Names already starting with "SMS " or "SES " are skipped, so a second import changes
        // nothing.
        db::Statement sel(tr, "Select * from tb_gestor, tb_mun where substring(GE_COD_OE from 2 for 6) = mun_cod and "
                              "substring(GE_NOME from 1 for 4) not in ('SMS ','SES ')");
        auto rs = sel.open();
        while (rs.next()) {
            const std::string code = rs.text("GE_COD_OE");
            // A code starting with "E" gets "SES " before the municipality name, any other gets
            // "SMS ", e.g. code "E..." and municipality "X" give "SES X".
            renames.emplace_back(code, (code.starts_with("E") ? "SES " : "SMS ") + rs.text("MUN_NOME"));
        }
    }
    db::Statement upd(tr, "Update tb_gestor set GE_NOME = :param_ge_nome where GE_COD_OE = :Param_oe_gestor");
    // One prepared statement, rebound and run once per manager.
    for (const auto& [code, nome] : renames) {
        upd.set("param_ge_nome", nome).set("Param_oe_gestor", code);
        upd.execute();
    }
}

} // namespace zav::importdts
