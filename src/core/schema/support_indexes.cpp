#include "schema/support_indexes.hpp"

#include "db/session.hpp"

namespace zav::schema {

const std::vector<SupportIndex>& supportIndexes() {
    static const std::vector<SupportIndex> list = {
        // Findings, values, materials and registry rows are read by their admission; without
        // these every report join and every mirror page would scan the whole month.
        {"IX_ERR_AIH", "TB_ERR", {"ER_CMPT", "ER_OE_GESTOR", "ER_SEQ_PRINC"}},
        {"IX_ADV_AIH", "TB_ADV", {"AD_CMPT", "AD_OE_GESTOR", "AD_SEQ_PRINC"}},
        {"IX_VPRV_AIH", "TB_VPRV", {"VPRV_CMPT", "VPRV_OE_GESTOR", "VPRV_SEQ_PRINC"}},
        {"IX_OPM_AIH", "TB_OPM", {"OPM_CMPT", "OPM_OE_GESTOR", "OPM_SEQ_PRINC"}},
        {"IX_RC_AIH", "TB_RC", {"RC_CMPT", "RC_OE_GESTOR", "RC_SEQ_PRINC"}},
        {"IX_HERR_AIH", "TB_HERR", {"ER_CMPT", "ER_OE_GESTOR", "ER_SEQ_PRINC"}},
        {"IX_HADV_AIH", "TB_HADV", {"AD_CMPT", "AD_OE_GESTOR", "AD_SEQ_PRINC"}},
        {"IX_HVPRV_AIH", "TB_HVPRV", {"VPRV_CMPT", "VPRV_OE_GESTOR", "VPRV_SEQ_PRINC"}},
        {"IX_HOPM_AIH", "TB_HOPM", {"OPM_CMPT", "OPM_OE_GESTOR", "OPM_SEQ_PRINC"}},
        {"IX_HRC_AIH", "TB_HRC", {"RC_CMPT", "RC_OE_GESTOR", "RC_SEQ_PRINC"}},
        // A hospital's admissions of a month (the key reaches the manager's month, not the CNES).
        {"IX_AIH_CNES", "TB_AIH", {"AH_CMPT", "AH_OE_GESTOR", "AH_CNES"}},
        {"IX_HAIH_CNES", "TB_HAIH", {"AH_CMPT", "AH_OE_GESTOR", "AH_CNES"}},
        // The messages' key puts the message kind before the admission: by admission it would
        // read the manager's whole month of messages for each one.
        {"IX_AIH_MSG_AIH", "TB_AIH_MSG", {"AMS_CMPT", "AMS_OE_GESTOR", "AMS_SEQ_PRINC"}},
        {"IX_HAIH_MSG_AIH", "TB_HAIH_MSG", {"AMS_CMPT", "AMS_OE_GESTOR", "AMS_SEQ_PRINC"}},
        // Removal of an imported archive deletes by its name in every history table.
        {"IX_HAIH_REMESSA", "TB_HAIH", {"AH_NO_ARQ_REMESSA"}},
        {"IX_HPA_REMESSA", "TB_HPA", {"PA_NO_ARQ_REMESSA"}},
        {"IX_HERR_REMESSA", "TB_HERR", {"ER_NO_ARQ_REMESSA"}},
        {"IX_HADV_REMESSA", "TB_HADV", {"AD_NO_ARQ_REMESSA"}},
        {"IX_HVPRV_REMESSA", "TB_HVPRV", {"VPRV_NO_ARQ_REMESSA"}},
        {"IX_HLA_REMESSA", "TB_HLA", {"LA_NO_ARQ_REMESSA"}},
        {"IX_HOPM_REMESSA", "TB_HOPM", {"OPM_NO_ARQ_REMESSA"}},
        {"IX_HRC_REMESSA", "TB_HRC", {"RC_NO_ARQ_REMESSA"}},
        // Hospitals looked up by CNES and month where the manager is not part of the join
        // (the key begins with the manager, so it cannot serve those).
        {"IX_HA_CNES", "TB_HA", {"HA_CNES", "HA_CMPT_INI"}},
        // The monthly panel counts a manager's or a hospital's admissions over every month (the
        // key begins with the month, so it cannot serve those).
        {"IX_HAIH_HOSPITAL", "TB_HAIH", {"AH_OE_GESTOR", "AH_CNES", "AH_CMPT"}},
        // The audit alerts pair a month's admissions with every admission loaded of the same
        // patient (the CNS, else the document) and of the same AIH number; without these each
        // admission of the month would read the whole history.
        {"IX_HAIH_CNS", "TB_HAIH", {"AH_PACIENTE_NUMERO_CNS"}},
        {"IX_HAIH_DOC", "TB_HAIH", {"AH_PACIENTE_NUMERO_DOC"}},
        {"IX_HAIH_NUM_AIH", "TB_HAIH", {"AH_NUM_AIH"}},
    };
    return list;
}

std::string createIndexStatement(const SupportIndex& index) {
    std::string s = std::string("CREATE INDEX ") + index.name + " ON " + index.table + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) s += (i ? ", " : "") + std::string(index.columns[i]);
    return s + ")";
}

namespace {

bool tableExists(db::Session& session, const std::string& table) {
    auto rs = session.query("select count(*) from rdb$relations where rdb$relation_name = :t", {{"t", table}});
    const bool exists = rs.next() && rs.integer(0) > 0;
    rs.close();
    session.commit();
    return exists;
}

} // namespace

std::set<std::string> supportIndexTables(db::Session& session) {
    std::set<std::string> out;
    for (const auto& ix : supportIndexes())
        if (!out.count(ix.table) && tableExists(session, ix.table)) out.insert(ix.table);
    return out;
}

std::vector<std::string> ensureSupportIndexes(db::Session& session, LineSink& out, const std::set<std::string>& quiet) {
    std::vector<std::string> created;
    for (const auto& ix : supportIndexes()) {
        bool tableExists = false, indexExists = false;
        {
            auto rs = session.query("select (select count(*) from rdb$relations where rdb$relation_name = :t), "
                                    "(select count(*) from rdb$indices where rdb$index_name = :i) "
                                    "from rdb$database",
                                    {{"t", std::string(ix.table)}, {"i", std::string(ix.name)}});
            if (rs.next()) {
                tableExists = rs.integer(0) > 0;
                indexExists = rs.integer(1) > 0;
            }
            rs.close();
            session.commit();
        }
        if (!tableExists || indexExists) continue;
        if (!quiet.count(ix.table)) out.line(std::string("Criando o índice ") + ix.name + " de " + ix.table);
        session.exec(createIndexStatement(ix));
        created.push_back(ix.name);
    }
    return created;
}

} // namespace zav::schema
