#include "importdts/import_run.hpp"

#include "db/session.hpp"
#include "importdts/incoming_upgrade.hpp"

#include <ctime>

namespace fs = std::filesystem;

namespace zav::importdts {

namespace {

// Puts "remessa (i/n) " in front of every stage the transfer reports.
class PrefixedProgress : public Progress {
public:
    PrefixedProgress(Progress& inner, std::string prefix) : inner_(inner), prefix_(std::move(prefix)) {}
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
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

std::string fourDigits(int version) {
    std::string s = std::to_string(version);
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

std::int64_t countOf(db::Transaction& tr, const std::string& sql, const std::string& name, const std::string& value) {
    db::Statement st(tr, sql);
    st.set(name, value);
    auto rs = st.open();
    return rs.next() ? rs.integer(0) : 0;
}

} // namespace

const std::vector<std::pair<const char*, const char*>>& importCleanupOrder() {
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
    if (!options_.clock) options_.clock = systemClock;
}

std::string ImportRun::prefix() const { return options_.clock() + " - "; }

bool ImportRun::run(const std::vector<fs::path>& archives) {
    const std::size_t n = archives.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string counter = "(" + std::to_string(i + 1) + "/" + std::to_string(n) + ")";
        ArchiveResult result;
        result.remessa = remessaName(archives[i]);
        if (options_.archiveStarted) options_.archiveStarted(i + 1, n, result.remessa);
        result.outcome = importOne(archives[i], counter, result);
        results_.push_back(result);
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

    // A name the 21-character remessa columns cannot hold as it is would be stored altered.
    if (!storableRemessaName(name)) {
        memo_.line(prefix() + name + " " + counter + " NOME DE ARQUIVO DTS INVÁLIDO");
        return Outcome::BadName;
    }
    if (countOf(tr, "select count(*) from tb_estagio_remessa where no_arq_remessa = :pREMESSA", "pREMESSA", name) > 0) {
        tr.commit();
        memo_.line(prefix() + name + " " + counter + " DTS JÁ CARREGADO");
        return Outcome::AlreadyLoaded;
    }
    const std::string month = archiveMonth(name);
    if (month < "200801") {
        tr.commit();
        memo_.line(prefix() + name + " " + counter + " DTS ANTERIOR A 01/2008 NÃO É CARREGADO");
        return Outcome::TooOld;
    }

    // From here to the load record everything happens in one transaction: an import that
    // breaks off anywhere leaves nothing of this archive in the database.
    try {
        deleteRemessaRows(name);
        memo_.line(prefix() + name + " " + counter);

        std::unique_ptr<OpenedDts> dts;
        try {
            dts = std::make_unique<OpenedDts>(archive, options_.archive);
        } catch (const ExtractError& e) {
            tr.rollback();
            memo_.line(prefix() + "Erro na extração do BD zipado");
            lastFailure_ = e.what();
            return Outcome::ExtractFailed;
        } catch (const OpenError& e) {
            tr.rollback();
            memo_.line(prefix() + "Erro na abertura do banco de dados");
            lastFailure_ = e.what();
            return Outcome::OpenFailed;
        }

        try {
            result.version = readDtsVersion(dts->session().transaction());
            dts->session().transaction().commit();
        } catch (const zav::Error& e) {
            throw zav::Error(name + ": versão do DTS ilegível: " + e.what());
        }
        if (!isAcceptedVersion(result.version)) {
            tr.rollback();
            memo_.line(refusedVersionLine(result.version));
            return Outcome::RefusedVersion;
        }
        try {
            upgradeIncoming(dts->session(), result.version, name, month);
        } catch (const zav::Error& e) {
            throw zav::Error(name + ": erro na atualização do banco de dados do DTS: " + e.what());
        }

        PrefixedProgress progress(progress_, name + " " + counter + " ");
        result.tables = transferArchive(dts->session().transaction(), tr, month, progress);
        recordMonth(month);
        fixManagerNames();
        db::Statement record(tr, "INSERT INTO TB_ESTAGIO_REMESSA VALUES (:pREMESSA, :pVERSAO)");
        record.set("pREMESSA", name).set("pVERSAO", fourDigits(result.version));
        record.execute();
        tr.commit();
        dts->close();
        return Outcome::Imported;
    } catch (...) {
        // Undo the archive in hand, then let the failure go on to the caller.
        tr.rollback();
        throw;
    }
}

void ImportRun::deleteRemessaRows(const std::string& remessa) {
    for (const auto& [table, column] : importCleanupOrder()) {
        db::Statement st(session_.transaction(), std::string("delete from ") + table + " where " + column + " = :pREMESSA");
        st.set("pREMESSA", remessa);
        st.execute();
    }
}

void ImportRun::recordMonth(const std::string& month) {
    db::Transaction& tr = session_.transaction();
    // A month already recorded keeps its row as it is.
    if (countOf(tr, "select count(*) from tb_pr where pr_cmpt = :pCMPT", "pCMPT", month) > 0) return;
    db::Statement st(tr, "INSERT INTO TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO)VALUES ( :pCMPT,'S','1')");
    st.set("pCMPT", month);
    st.execute();
}

void ImportRun::fixManagerNames() {
    db::Transaction& tr = session_.transaction();
    std::vector<std::pair<std::string, std::string>> renames;  // code, new name
    {
        db::Statement sel(tr, "Select * from tb_gestor, tb_mun where substring(GE_COD_OE from 2 for 6) = mun_cod and "
                              "substring(GE_NOME from 1 for 4) not in ('SMS ','SES ')");
        auto rs = sel.open();
        while (rs.next()) {
            const std::string code = rs.text("GE_COD_OE");
            renames.emplace_back(code, (code.starts_with("E") ? "SES " : "SMS ") + rs.text("MUN_NOME"));
        }
    }
    db::Statement upd(tr, "Update tb_gestor set GE_NOME = :param_ge_nome where GE_COD_OE = :Param_oe_gestor");
    for (const auto& [code, nome] : renames) {
        upd.set("param_ge_nome", nome).set("Param_oe_gestor", code);
        upd.execute();
    }
}

} // namespace zav::importdts
