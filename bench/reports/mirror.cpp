// Benchmark of the AIH mirror ("Espelho de AIH", one page per AIH) on a generated month imported
// through the real import: the mirror prepared for a manager's whole month against its detail
// statements alone (each run once over the same month, fetched to the end, every column read),
// then the mirror of the month's smallest hospital (its time per AIH against the month's), then the
// prepared pages written to PDF. Both references and the mirror are timed in the same
// run, alternating, best of several rounds, so the figures to compare are the ratios.
//
//   bench_reports_mirror [--admissions N] [--rounds R] [--keep DIR] [--no-pdf] [--plans]
//                        [--save FILE]
//
// With --keep the PDF stays in DIR as espelho.pdf. --plans prints every statement the mirror prepares, how many times, and its plan; --save writes
// the prepared pages in the saved-report form, to compare the output of two builds byte for byte.
//
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/framework/saved_report.hpp"
#include "reports/laih14/tdmlaih14.hpp"
#include "reports/registry.hpp"

#include "render/report_painter.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <ctime>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::bench;

namespace {

// What the mirror reads, as one statement per kind over the whole month of the manager: the AIHs,
// their procedure lines, prévia values, rejection reasons, value groups, approved sums by kind,
// civil registry, messages and warnings, with the same code-table joins.
const char* const kDetalhes[] = {
    "select * from TB_HAIH where AH_CMPT = :c and AH_OE_GESTOR = :g order by AH_NUM_AIH",
    "select * from TB_HPA where PA_CMPT = :c and PA_OE_GESTOR = :g and pa_indx < 500 order by PA_SEQ_PRINC, PA_INDX",
    "select VPRV_SEQ_PRINC, VPRV_NUM_AIH, VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, "
    "VPRV_IND_RATEIO, SUM(VPRV_VALOR) from TB_HVPRV where VPRV_CMPT = :c and VPRV_OE_GESTOR = :g group by "
    "VPRV_SEQ_PRINC, VPRV_NUM_AIH, VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, "
    "VPRV_IND_RATEIO",
    "select ER_SEQ_PRINC, C_D_DESCRICAO, ER_COMPL, ER_PA_INDX, ER_COD from TB_HERR left outer join TB_C_D on "
    "(C_D_COD_ITEM = ER_COD AND C_D_COD_TAB = '0027' AND C_D_CMPT_INI <= ER_CMPT AND C_D_CMPT_FIM >= ER_CMPT) "
    "where ER_CMPT = :c and ER_OE_GESTOR = :g order by ER_SEQ_PRINC, ER_PA_INDX",
    "select pa_seq_princ, pa_grupo, pa_subgrupo, pa_fo from TB_HPA where PA_CMPT = :c and PA_OE_GESTOR = :g "
    "group by pa_seq_princ, pa_grupo, pa_subgrupo, pa_fo",
    "select pa_seq_princ, pa_grupo, pa_subgrupo, pa_fo, pa_ind_tipo_valor, pa_ind_rateio, pa_ind_prestador, "
    "sum(pa_valor) from TB_HPA where PA_CMPT = :c and PA_OE_GESTOR = :g group by pa_seq_princ, pa_grupo, "
    "pa_subgrupo, pa_fo, pa_ind_tipo_valor, pa_ind_rateio, pa_ind_prestador",
    "select * from TB_HRC where RC_CMPT = :c and RC_OE_GESTOR = :g order by RC_SEQ_PRINC, RC_LINHA, RC_INDX",
    "select C_D_DESCRICAO, AMS_CMPT, AMS_CNES, AMS_COD, AMS_COMPL, AMS_NUM_AIH, AMS_OE_GESTOR, AMS_OE_REGIONAL, "
    "AMS_PA_INDX, AMS_SEQ_PRINC, AMS_TIPO_MSG from TB_HAIH_MSG left outer join TB_C_D on (C_D_COD_ITEM = AMS_COD "
    "AND C_D_COD_TAB = '0032' AND C_D_CMPT_INI <= AMS_CMPT AND C_D_CMPT_FIM >= AMS_CMPT) where AMS_CMPT = :c and "
    "AMS_OE_GESTOR = :g order by AMS_SEQ_PRINC, AMS_COD",
    "select AD_SEQ_PRINC, C_D_DESCRICAO, AD_COMPL, AD_PA_INDX, AD_COD from TB_HADV left outer join TB_C_D on "
    "(C_D_COD_ITEM = AD_COD AND C_D_COD_TAB = '0027' AND C_D_CMPT_INI <= AD_CMPT AND C_D_CMPT_FIM >= AD_CMPT) "
    "where AD_CMPT = :c and AD_OE_GESTOR = :g order by AD_SEQ_PRINC, AD_PA_INDX",
};

// Counts the statements prepared while it is in scope.
struct Contador : db::PrepareObserver {
    std::map<std::string, std::pair<int, std::string>> porTexto;  // times prepared, plan
    int total = 0;
    void prepared(const std::string& sql, const std::string& plan) override {
        ++total;
        auto& [vezes, plano] = porTexto[sql];
        ++vezes;
        plano = plan;
    }
};

int run(int argc, char** argv) {
    Args args(argc, argv,
              "The AIH mirror against its detail statements, one hospital's time per AIH, pages to PDF.");
    const int admissions = args.integer("--admissions", 20000, "admissions of the generated month");
    const int rounds = std::max(1, args.integer("--rounds", 3, "rounds, the best one counts"));
    const std::string keep = args.text("--keep", "DIR", "", "keep the database and espelho.pdf in DIR");
    const bool pdf = !args.flag("--no-pdf", "without the PDF");
    const bool planos = args.flag("--plans", "print each statement the mirror prepares, its count and plan");
    const std::string salva = args.text("--save", "FILE", "", "write the pages in the saved-report form");
    args.done();
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    const bench::WorkFolder work("mirror", keep);
    const fs::path& dir = work.path();
    dtsgen::DtsOptions gen;
    gen.month = "201101";
    gen.admissions = admissions;
    gen.hospitals = 20;
    const std::string gestor = dtsgen::managerCode(gen);
    const db::ConnectParams p = bench::generatedMonth(dir, gen);
    db::Session s(p);

    std::size_t detailRows = 0;
    auto detalhes = [&] {
        detailRows = 0;
        for (const char* sql : kDetalhes) {
            db::Statement st(s.transaction(), sql);
            st.set("c", gen.month).set("g", gestor);
            auto rs = st.open();
            while (rs.next())
                for (int c = 0; c < rs.columnCount(); ++c) detailRows += rs.text(c).empty() ? 0 : 1;
        }
        s.commit();
    };
    // The statements the mirror itself runs for the selection, fetched to the end the same way:
    // what the engine spends of the mirror's time.
    std::vector<std::string> proprias;
    {
        using namespace reports::laih14;
        reports::Selection sel;
        sel.cmpt = gen.month;
        sel.gestor = {gestor, true};
        const std::string selecao = TDMLAIH14::sqlAihPorSelecaoSemOrdem(sel, {}, true, {});
        proprias.push_back(TDMLAIH14::sqlAihPorSelecao(sel, {}, true, {}));
        for (auto d : {Detalhe::Procedimentos, Detalhe::Previa, Detalhe::Motivos, Detalhe::RegistroCivil,
                       Detalhe::Mensagens, Detalhe::Advertencias})
            proprias.push_back(TDMLAIH14::sqlDetalheEmLote(d, true, selecao, false));
        proprias.push_back(TDMLAIH14::sqlSomasEmLote(true, selecao, false));
    }
    auto doEspelho = [&] {
        std::size_t n = 0;
        for (const auto& sql : proprias) {
            db::Statement st(s.transaction(), sql);
            auto rs = st.open();
            while (rs.next())
                for (int c = 0; c < rs.columnCount(); ++c) n += rs.text(c).empty() ? 0 : 1;
        }
        s.commit();
        return n;
    };

    reports::RunContext ctx{s};
    ctx.selection.cmpt = gen.month;
    ctx.selection.gestor = {gestor, true};
    ctx.caption = "Espelho de AIH";
    auto espelho = [&] {
        auto r = reports::runReport("LAIH14", ctx);
        s.commit();
        return r;
    };

    // One run under a counter first: how many statements the mirror prepares per AIH.
    std::size_t pages = 0;
    int prepares = 0;
    {
        Contador contador;
        const auto r = espelho();
        pages = std::get<reports::PreparedReport>(r).pages.size();
        if (!salva.empty()) {
            std::FILE* f = std::fopen(salva.c_str(), "wb");
            const std::string texto = reports::serializeReport(std::get<reports::PreparedReport>(r));
            if (f) {
                std::fwrite(texto.data(), 1, texto.size(), f);
                std::fclose(f);
            }
        }
        prepares = contador.total;
        if (planos)
            for (const auto& [sql, vp] : contador.porTexto)
                std::printf("--- prepared %d times: %s\n%s\n", vp.first, sql.c_str(), vp.second.c_str());
    }

    double tDetalhes = 1e30, tEspelho = 1e30, tProprias = 1e30, tPdf = 1e30, tPdfRef = 1e30, cpuPdf = 1e30;
    reports::PreparedReport report;
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        detalhes();
        tDetalhes = std::min(tDetalhes, since(t));
        t = Clock::now();
        doEspelho();
        tProprias = std::min(tProprias, since(t));
        t = Clock::now();
        auto result = espelho();
        tEspelho = std::min(tEspelho, since(t));
        report = std::move(std::get<reports::PreparedReport>(result));
    }
    // One hospital of the month: a mirror linear in its selection spends about the month's time
    // per AIH on it, however many other AIHs the month holds.
    // A hospital is chosen within its municipality, as the selection window chooses it.
    std::string cnes, municipio;
    {
        auto rs = s.query("select first 1 ah_cnes from tb_haih where ah_cmpt = :c and ah_oe_gestor = :g group by ah_cnes "
                          "order by count(*), ah_cnes",
                          {{"c", gen.month}, {"g", gestor}});
        if (rs.next()) cnes = rs.text(0);
        rs.close();
        auto mn = s.query("select ha_mn_cod from tb_ha where ha_oe_gestor = :g and ha_cnes = :h and ha_cmpt_ini <= :c "
                          "and ha_cmpt_fim >= :c",
                          {{"g", gestor}, {"h", cnes}, {"c", gen.month}});
        if (mn.next()) municipio = mn.text(0);
        mn.close();
        s.commit();
    }
    double tHospital = 1e30;
    std::size_t hospitalPages = 0;
    {
        reports::RunContext one{s};
        one.selection = ctx.selection;
        one.selection.municipio = {municipio, true};
        one.selection.hospital = {cnes, true};
        one.caption = ctx.caption;
        for (int r = 0; r < rounds; ++r) {
            const auto t = Clock::now();
            auto result = reports::runReport("LAIH14", one);
            s.commit();
            tHospital = std::min(tHospital, since(t));
            hospitalPages = std::get<reports::PreparedReport>(result).pages.size();
        }
    }
    if (pdf) {
        // The reference for the PDF: the same run's statements alone, timed next to it.
        const QString file = QString::fromStdString((dir / "espelho.pdf").string());
        for (int r = 0; r < rounds; ++r) {
            auto t = Clock::now();
            detalhes();
            tPdfRef = std::min(tPdfRef, since(t));
            t = Clock::now();
            const double c = cpuSeconds();
            render::writePdf(report, file);
            tPdf = std::min(tPdf, since(t));
            cpuPdf = std::min(cpuPdf, cpuSeconds() - c);
        }
        std::printf("PDF size:                          %.1f MB\n",
                    static_cast<double>(fs::file_size(file.toStdString())) / (1024.0 * 1024.0));
        if (keep.empty()) fs::remove(file.toStdString());  // kept beside the database to be looked at
    }

    std::printf("mirror of %s, manager %s: %zu pages\n", gen.month.c_str(), gestor.c_str(), pages);
    std::printf("statements prepared by one run:    %d (%.2f per page)\n", prepares,
                pages ? static_cast<double>(prepares) / static_cast<double>(pages) : 0.0);
    std::printf("detail statements alone:           %.3f s (best of %d; %zu non-empty values read)\n", tDetalhes,
                rounds, detailRows);
    std::printf("the mirror's own statements alone: %.3f s (best of %d; ratio %.2f)\n", tProprias, rounds,
                tProprias / tDetalhes);
    std::printf("mirror prepared:                   %.3f s (best of %d; %.3f ms per AIH)\n", tEspelho, rounds,
                pages ? tEspelho * 1000.0 / static_cast<double>(pages) : 0.0);
    std::printf("ratio mirror / detail statements:  %.2f (target <= 2.00)\n", tEspelho / tDetalhes);
    const double porAihMes = pages ? tEspelho / static_cast<double>(pages) : 0.0;
    const double porAihHospital = hospitalPages ? tHospital / static_cast<double>(hospitalPages) : 0.0;
    std::printf("mirror of hospital %s:           %.3f s, %zu pages (%.3f ms per AIH; %.2f x the month's per AIH)\n",
                cnes.c_str(), tHospital, hospitalPages, porAihHospital * 1000.0,
                porAihMes > 0 ? porAihHospital / porAihMes : 0.0);
    if (pdf) {
        std::printf("PDF written:                       %.3f s, %.0f pages/s (best of %d; target >= 1000)\n", tPdf,
                    static_cast<double>(pages) / tPdf, rounds);
        std::printf("PDF processor time:                %.3f s, %.0f pages per processor second\n", cpuPdf,
                    static_cast<double>(pages) / cpuPdf);
        std::printf("ratio PDF / detail statements:     %.2f (detail statements %.3f s in the same rounds)\n",
                    tPdf / tPdfRef, tPdfRef);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
