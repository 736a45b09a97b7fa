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
#include <map>
#include <mutex>

namespace zav::test::months {

namespace {

class Memo : public LineSink {
  public:
    void line(const std::string& text) override { lines += text + "\n"; }
    std::string lines;
};

// Copies the rows of a table that `onde` picks, with some columns given other values
// (expressions over the row).
void copia(db::Session& s, const std::string& tabela, const std::map<std::string, std::string>& outros,
           const std::string& onde) {
    std::string colunas, valores;
    auto rs = s.query("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :t "
                      "order by rdb$field_position",
                      {{"t", tabela}});
    while (rs.next()) {
        const std::string c = rs.text(0);
        const auto it = outros.find(c);
        colunas += (colunas.empty() ? "" : ", ") + c;
        valores += (valores.empty() ? "" : ", ") + (it == outros.end() ? c : it->second);
    }
    rs.close();
    s.commit();
    s.exec("insert into " + tabela + " (" + colunas + ") select " + valores + " from " + tabela + " where " + onde);
}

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
    // Cardiac surgery messages (type 4) on every tenth admission, on a line of their own: months
    // outside the cardiac follow-up window.
    session.exec("insert into tb_haih_msg (ams_oe_gestor, ams_tipo_msg, ams_num_aih, ams_cnes, ams_cmpt, "
                 "ams_seq_princ, ams_pa_indx, ams_cod, ams_compl, ams_no_arq_remessa) select ah_oe_gestor, '4', "
                 "ah_num_aih, ah_cnes, ah_cmpt, ah_seq, 9, case when mod(ah_seq, 20) = 5 then '000002' else "
                 "'000003' end, 'MENSAGEM', ah_no_arq_remessa from tb_haih where mod(ah_seq, 10) = 5");
    // A notifiable condition ("agravo") in February only: a diagnosis of that month's admissions.
    session.exec("update tu_cid set tp_agravo = '1' where co_cid = 'A009' and tu_cid_cmpt_ini = '201202'");
    // A rejection reason whose description in March is longer than 150 characters (the column
    // holds 255).
    session.exec("update tb_c_d set c_d_descricao = c_d_descricao || ' - DESCRICAO LONGA' || rpad('', 150, ' .') "
                 "where c_d_cod_tab = '0027' and c_d_cod_item = '000003' and c_d_cmpt_ini = '201203'");
    // A hospital its manager has not registered: in March, the municipal manager's CNES
    // kSemCadastro with copies of a tenth of the AIHs of its hospital 2000001 (their procedure
    // lines, prévia values and the hospital's approved values with them), under sequences and AIH
    // numbers of their own (a "9" as sixth digit).
    const std::string ondeAih = "ah_cmpt = '201203' and ah_oe_gestor = '" + kMunicipal +
                                "' and ah_cnes = '2000001' and mod(ah_seq, 10) = 1";
    auto numero = [](const std::string& col) {
        return "substring(" + col + " from 1 for 5) || '9' || substring(" + col + " from 7)";
    };
    const std::string cnes = "'" + kSemCadastro + "'";
    copia(session, "TB_HPA",
          {{"PA_CNES", cnes},
           {"PA_SEQ_PRINC", "pa_seq_princ + 1000"},
           {"PA_NUM_AIH", numero("pa_num_aih")},
           {"PA_CREDITO_DOC", "case when pa_credito_doc = '00000000' || pa_cnes then '00000000' || " + cnes +
                                  " else pa_credito_doc end"},
           {"PA_PJ_DOC", "case when pa_pj_doc = '0000000' || pa_cnes then '0000000' || " + cnes +
                             " else pa_pj_doc end"}},
          "exists (select 1 from tb_haih where ah_oe_gestor = pa_oe_gestor and ah_cmpt = pa_cmpt and ah_seq = "
          "pa_seq_princ and " + ondeAih + ")");
    copia(session, "TB_HVPRV",
          {{"VPRV_CNES", cnes}, {"VPRV_SEQ_PRINC", "vprv_seq_princ + 1000"}, {"VPRV_NUM_AIH", numero("vprv_num_aih")}},
          "exists (select 1 from tb_haih where ah_oe_gestor = vprv_oe_gestor and ah_cmpt = vprv_cmpt and ah_seq = "
          "vprv_seq_princ and " + ondeAih + ")");
    copia(session, "TB_HAIH", {{"AH_CNES", cnes}, {"AH_SEQ", "ah_seq + 1000"}, {"AH_NUM_AIH", numero("ah_num_aih")}},
          ondeAih);
    copia(session, "TB_HLA", {{"LA_CNES", cnes}},
          "la_cmpt = '201203' and la_oe_gestor = '" + kMunicipal + "' and la_cnes = '2000001'");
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
