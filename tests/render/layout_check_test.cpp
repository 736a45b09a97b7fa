// The layout of every built report, at every level it offers, on a consolidated database like a
// real one (two managers sharing CNES and AIH numbers, three months loaded) whose names are 60
// characters long, whose descriptions are as long as their columns take (up to 255) and whose
// stored definitions are titled with 80 characters. On every page, with the texts measured in the
// fonts the PDF prints them with: no two texts cover each other, nothing leaves the printable
// area, a long name or description printed only in part ends with the marker "…", and no other
// text (a caption, a code, a short value) is cut. A few
// reports are also written to PDF and read back with pdftotext, to confirm that the words lie
// where the page's items say.
#include "render/report_painter.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/months_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace zav;
using namespace zav::reports;
using definicoes::Familia;
namespace m = zav::test::months;

const std::string kMes = "201203";
constexpr double kFolga = 0.5;  // layout units (1/96 inch) a measure may be off by
const std::string kMarca = "…";

// `n` characters: the tag, then a name as people write them (capitals, accented letters), again
// and again. Never ends in a blank, so the whole value is what a report prints in full.
std::string valorLongo(const std::string& tag, std::size_t n) {
    static const std::vector<std::string> enchimento = {
        "M", "A", "R", "I", "A", " ", "W", "A", "L", "K", "Í", "R", "I", "A", " ", "D", "E", " ", "M", "O", "U",
        "R", "A", " ", "W", "A", "N", "D", "E", "R", "L", "E", "Y", " ", "G", "U", "I", "M", "A", "R", "Ã", "E",
        "S", " ", "C", "O", "N", "C", "E", "I", "Ç", "Ã", "O", " "};
    std::string v = tag + " ";
    std::size_t chars = tag.size() + 1;
    for (std::size_t i = 0; chars < n; ++i, ++chars) v += enchimento[i % enchimento.size()];
    if (!v.empty() && v.back() == ' ') v.back() = 'X';
    return v;
}

// Where a text's ink lies on its page, in layout units: its advance along the line (the design
// widths of the printed font's glyphs, kerned, placed by its alignment) and the em square of its
// font around its baseline (placed as the painter centres the line in its box).
struct Tinta {
    double x0, y0, x1, y1;
    const TextItem* item;
};

class Medidor {
public:
    Medidor() : writer_((dir_ / "medida.pdf").string().c_str()), porUnidade_(writer_.resolution() / 96.0) {}

    Tinta tinta(const TextItem& t) {
        const Face& f = face(t.font);
        const QString texto = QString::fromStdString(t.text);
        QList<quint32> glifos(texto.size());
        int n = static_cast<int>(glifos.size());
        double w = 0;
        if (f.raw.glyphIndexesForChars(texto.constData(), static_cast<int>(texto.size()), glifos.data(), &n)) {
            QList<QPointF> avancos(n);
            f.raw.advancesForGlyphIndexes(glifos.constData(), avancos.data(), n,
                                          QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
            for (const QPointF& a : avancos) w += a.x();
        }
        w /= porUnidade_;
        const double x0 = t.align == Align::Left ? t.x : t.align == Align::Right ? t.x + t.w - w : t.x + (t.w - w) / 2;
        const double ascent = f.metrics.ascent() / porUnidade_, descent = f.metrics.descent() / porUnidade_;
        const double baseline = t.y + (t.h - ascent - descent) / 2 + ascent;
        const double em = t.font.pointSize * 96.0 / 72.0;
        return {x0, baseline - 0.8 * em, x0 + w, baseline + 0.2 * em, &t};
    }

private:
    struct Face {
        QRawFont raw;
        QFontMetricsF metrics;
    };
    const Face& face(const Font& font) {
        const auto key = std::make_tuple(font.family.str(), font.pointSize, font.bold, font.italic);
        auto it = faces_.find(key);
        if (it == faces_.end()) {
            QFont f(QString::fromStdString(font.family.str()));
            f.setPointSizeF(font.pointSize);
            f.setBold(font.bold);
            f.setItalic(font.italic);
            const QFont naPagina(f, &writer_);
            // At the font's exact size: a device rounds a font's size to whole pixels, which is no
            // part of what the layout asks for.
            QRawFont raw = QRawFont::fromFont(naPagina);
            raw.setPixelSize(font.pointSize * writer_.resolution() / 72.0);
            it = faces_.emplace(key, Face{raw, QFontMetricsF(naPagina, &writer_)}).first;
        }
        return it->second;
    }
    test::ScratchDir dir_;
    QPdfWriter writer_;
    double porUnidade_;
    std::map<std::tuple<std::string, double, bool, bool>, Face> faces_;
};

// A text as a finding quotes it: its first and last characters when it is long.
std::string curto(const std::string& s) {
    std::vector<std::size_t> inicios;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) inicios.push_back(i);
    if (inicios.size() <= 50) return s;
    return s.substr(0, inicios[24]) + " [...] " + s.substr(inicios[inicios.size() - 20]);
}

// What the check found on one run: each finding by kind, with a few examples.
struct Achados {
    std::map<std::string, int> porTipo;
    std::vector<std::string> exemplos;
    void add(const std::string& tipo, const std::string& exemplo) {
        if (porTipo[tipo]++ < 3) exemplos.push_back(tipo + ": " + exemplo);
    }
    int total() const {
        int n = 0;
        for (const auto& [t, k] : porTipo) n += k;
        return n;
    }
};

// A cut of one of the long values (known by its tag): the text shows its beginning but not all of
// it, and then nothing but the marker.
void confereCorte(const TextItem& t, const std::vector<std::string>& longos, std::size_t pagina, Achados& a) {
    for (const auto& v : longos) {
        const std::string inicio = v.substr(0, v.find(' ') + 1);  // its tag, the column's name
        const auto at = t.text.find(inicio);
        if (at == std::string::npos) continue;
        std::string resto = t.text.substr(at);
        if (resto.compare(0, v.size(), v) == 0) continue;  // printed whole
        std::string sem = rtrim(resto);
        const bool marcado = sem.size() >= kMarca.size() && sem.compare(sem.size() - kMarca.size(), kMarca.size(), kMarca) == 0;
        if (marcado) sem = rtrim(sem.substr(0, sem.size() - kMarca.size()));
        if (!marcado || v.compare(0, sem.size(), sem) != 0)
            a.add("cortado sem marca", "p." + std::to_string(pagina + 1) + " \"" + curto(t.text) + "\"");
        return;
    }
    // The columns are made for the captions and the values of ordinary length: only a long name or
    // description is cut.
    if (t.text.find(kMarca) != std::string::npos)
        a.add("texto comum cortado", "p." + std::to_string(pagina + 1) + " \"" + curto(t.text) + "\"");
}

void conferePagina(const Page& page, std::size_t pagina, const PageSetup& setup, const std::vector<std::string>& longos,
                   Medidor& medidor, Achados& a) {
    const double largura = setup.width(), altura = setup.height();
    const std::string onde = "p." + std::to_string(pagina + 1) + " ";
    std::vector<Tinta> tintas;
    for (const auto& item : page.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            if (trim(t->text).empty()) continue;
            confereCorte(*t, longos, pagina, a);
            const Tinta k = medidor.tinta(*t);
            tintas.push_back(k);
            if (k.x0 < -kFolga || k.x1 > largura + kFolga || k.y0 < -kFolga || k.y1 > altura + kFolga)
                a.add("fora da área", onde + "\"" + curto(t->text) + "\"");
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            if (std::min(l->x1, l->x2) < -kFolga || std::max(l->x1, l->x2) > largura + kFolga ||
                std::min(l->y1, l->y2) < -kFolga || std::max(l->y1, l->y2) > altura + kFolga)
                a.add("fora da área", onde + "linha");
        } else if (const auto* r = std::get_if<RectItem>(&item)) {
            if (r->x < -kFolga || r->x + r->w > largura + kFolga || r->y < -kFolga || r->y + r->h > altura + kFolga)
                a.add("fora da área", onde + "retângulo");
        }
    }
    std::sort(tintas.begin(), tintas.end(), [](const Tinta& x, const Tinta& y) { return x.y0 < y.y0; });
    for (std::size_t i = 0; i < tintas.size(); ++i)
        for (std::size_t j = i + 1; j < tintas.size() && tintas[j].y0 < tintas[i].y1 - kFolga; ++j) {
            const Tinta &p = tintas[i], &q = tintas[j];
            if (std::min(p.x1, q.x1) - std::max(p.x0, q.x0) > kFolga)
                a.add("sobreposição", onde + "\"" + curto(p.item->text) + "\" e \"" + curto(q.item->text) + "\"");
        }
}

struct Palavra {
    double xMin, yMin, xMax, yMax;
    std::string texto;
};

std::string semEntidades(std::string s) {
    for (const auto& [de, para] : std::vector<std::pair<std::string, std::string>>{
             {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (auto at = s.find(de); at != std::string::npos; at = s.find(de, at + para.size())) s.replace(at, de.size(), para);
    }
    return s;
}

// The words of the first page of a PDF with their boxes in points, as pdftotext reads them.
std::vector<Palavra> palavras(const std::string& file) {
    const auto r = test::runProgram("/usr/bin/pdftotext", {"-bbox-layout", "-f", "1", "-l", "1", file, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Palavra> out;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                       semEntidades((*it)[5])});
    return out;
}

std::string semBrancos(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The first page written to PDF and read back: every word lies, on its line, inside the ink of
// a text of the page's items that holds it (blanks left out: a spaced caption "T O T A L" reads
// back as one word).
void confereNoPdf(const PreparedReport& r, Medidor& medidor, const std::filesystem::path& dir, Achados& a) {
    PreparedReport primeira;
    primeira.title = r.title;
    primeira.setup = r.setup;
    const Page page = r.pages[0];
    primeira.pages.push_back(page);
    const std::string file = (dir / "primeira.pdf").string();
    render::writePdf(primeira, QString::fromStdString(file));
    const double pt = 72.0 / 96.0, margem = r.setup.marginMm * kUnitsPerMm;
    std::vector<Tinta> tintas;
    for (const auto& item : page.items)
        if (const auto* t = std::get_if<TextItem>(&item); t && !trim(t->text).empty()) tintas.push_back(medidor.tinta(*t));
    const auto lidas = palavras(file);
    if (lidas.empty()) a.add("pdf", "nenhuma palavra lida");
    for (const auto& w : lidas) {
        const double x0 = w.xMin / pt - margem, x1 = w.xMax / pt - margem, meio = (w.yMin + w.yMax) / 2 / pt - margem;
        const bool achou = std::any_of(tintas.begin(), tintas.end(), [&](const Tinta& k) {
            return semBrancos(k.item->text).find(w.texto) != std::string::npos && x0 >= k.x0 - 1.5 && x1 <= k.x1 + 1.5 &&
                   meio >= k.item->y && meio <= k.item->y + k.item->h;
        });
        if (!achou) {
            // The texts that hold the word, with where their ink lies.
            std::string onde;
            for (const auto& k : tintas)
                if (semBrancos(k.item->text).find(w.texto) != std::string::npos)
                    onde += " [" + std::to_string(k.x0) + ".." + std::to_string(k.x1) + ", y " +
                            std::to_string(k.item->y) + " \"" + curto(k.item->text) + "\"]";
            a.add("pdf", "\"" + w.texto + "\" em x " + std::to_string(x0) + ".." + std::to_string(x1) + ", y " +
                             std::to_string(meio) + " fora dos itens da página" + onde);
        }
    }
}

std::string nomeDoNivel(Nivel n) {
    return n == Nivel::Gestor ? "gestor" : n == Nivel::Municipio ? "município" : "estabelecimento";
}

class Layout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::ScratchDir();
        arquivo_ = (dir_->path() / "longos.fdb").string();
        std::filesystem::copy_file(m::database(), arquivo_);
        longos_ = new std::vector<std::string>();
        db::Session s(params());
        // Every name and description of the database at the most characters the test asks for
        // (60 for names, 255 for descriptions) that its column holds.
        std::vector<std::tuple<std::string, std::string, std::size_t>> colunas;
        auto rs = s.query(
            "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), coalesce(f.rdb$character_length, "
            "f.rdb$field_length) from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = "
            "rf.rdb$relation_name join rdb$fields f on f.rdb$field_name = rf.rdb$field_source where "
            "coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null and f.rdb$field_type in (14, 37) and "
            "(rf.rdb$field_name like '%NOME%' or rf.rdb$field_name like '%RAZAO%' or rf.rdb$field_name like "
            "'%DESCR%') order by 1, 2");
        while (rs.next())
            colunas.emplace_back(rtrim(rs.text(0)), rtrim(rs.text(1)), static_cast<std::size_t>(rs.integer(2)));
        rs.close();
        for (const auto& [tabela, coluna, tamanho] : colunas) {
            const bool descricao = coluna.find("DESCR") != std::string::npos;
            const std::string v = valorLongo(coluna, std::min<std::size_t>(tamanho, descricao ? 255 : 60));
            s.exec("update " + tabela + " set " + coluna + " = :v", {{"v", v}});
            if (std::find(longos_->begin(), longos_->end(), v) == longos_->end()) longos_->push_back(v);
        }
        // Definitions listing everything the months hold, titled with the most characters a title
        // takes, for the configurable reports.
        const std::string titulo = valorLongo("DEFINICAO", definicoes::kTamanhoTitulo);
        longos_->push_back(titulo);
        for (const auto& [familia, sql] : std::vector<std::pair<Familia, std::string>>{
                 {Familia::Laih24, "select distinct ah_proc_realizado from tb_haih order by 1"},
                 {Familia::Laih26, "select distinct pa_procedimento from tb_hpa order by 1"},
                 {Familia::Laih28, "select distinct ah_diag_pri from tb_haih order by 1"}}) {
            std::vector<std::string> itens;
            auto q = s.query(sql);
            while (q.next()) itens.push_back(rtrim(q.text(0)));
            q.close();
            definicoes::gravar(s, familia, titulo, itens);
        }
        definicoes::gravar(s, Familia::Laih25, titulo, {"SITUACAO", "VALOR AIH"});
        // Elective AIHs (a 5 as fifth digit) for LAIH23, which the generated months do not bring.
        s.exec("update tb_hpa set pa_num_aih = substring(pa_num_aih from 1 for 4) || '5' || substring(pa_num_aih from 6) "
               "where pa_cmpt = '" + kMes + "' and mod(pa_seq_princ, 4) = 0");
        titulo_ = new std::string(titulo);
        auto aihs = s.query("select first 2 ah_num_aih from tb_haih where ah_cmpt = :c and ah_oe_gestor = :g order by ah_seq",
                            {{"c", kMes}, {"g", m::kMunicipal}});
        aihs_ = new std::vector<std::string>();
        while (aihs.next()) aihs_->push_back(rtrim(aihs.text(0)));
        aihs.close();
        s.commit();
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete longos_;
        delete titulo_;
        delete aihs_;
    }
    static db::ConnectParams params() {
        db::ConnectParams p;
        p.database = arquivo_;
        return p;
    }

    static test::ScratchDir* dir_;
    static std::string arquivo_;
    static std::vector<std::string>* longos_;
    static std::string* titulo_;
    static std::vector<std::string>* aihs_;
    db::Session s{params()};
};

test::ScratchDir* Layout::dir_ = nullptr;
std::string Layout::arquivo_;
std::vector<std::string>* Layout::longos_ = nullptr;
std::string* Layout::titulo_ = nullptr;
std::vector<std::string>* Layout::aihs_ = nullptr;

// Every report of the catalogue that is built, at each of its levels, for the whole month (the
// AIH mirror for two AIHs of a manager); the first pages of a few are read back from PDF.
TEST_F(Layout, NoTextCoversAnotherLeavesThePageOrIsCutUnmarked) {
    const std::set<std::string> lidosNoPdf = {"LAIH02R", "LTER17", "LAIH66", "LAIH29", "LAIH24A"};
    Medidor medidor;
    std::map<std::string, Achados> porRelatorio;
    int execucoes = 0;
    for (const CatalogueEntry& e : catalogue()) {
        const auto def = findDefinition(e.code);
        if (!def) continue;
        std::vector<Nivel> niveis;
        for (const auto& [n, q] : def->levels) niveis.push_back(n);
        if (niveis.empty()) niveis.push_back(Nivel::Gestor);
        for (const Nivel nivel : niveis) {
            const std::string nome = e.code + (def->levels.empty() ? "" : " (" + nomeDoNivel(nivel) + ")");
            SCOPED_TRACE(nome);
            RunContext ctx{s};
            ctx.selection.cmpt = kMes;
            ctx.selection.nivel = nivel;
            ctx.cmptAberta = m::kAberta;
            ctx.caption = e.hint;
            ctx.codGestor = "OE: " + m::kMunicipal;
            ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
            if (definicoes::familiaDoRelatorio(e.code)) ctx.options.set(definicoes::kOpcaoDefinicao, *titulo_);
            if (e.code == "LAIH14") {
                ctx.selection.gestor = {m::kMunicipal, true};
                ctx.options.setList("aihs", *aihs_);
            }
            const RunResult r = runReport(*def, ctx);
            s.commit();
            const auto* pr = std::get_if<PreparedReport>(&r);
            if (!pr) {
                ADD_FAILURE() << nome << " não imprimiu nada: " << std::get<EmptyResult>(r).message;
                continue;
            }
            ++execucoes;
            Achados& a = porRelatorio[nome];
            for (std::size_t p = 0; p < pr->pages.size(); ++p)
                conferePagina(pr->pages[p], p, pr->setup, *longos_, medidor, a);
            if (lidosNoPdf.count(e.code) && nivel == niveis.front()) confereNoPdf(*pr, medidor, dir_->path(), a);
        }
    }
    EXPECT_GT(execucoes, 40);
    std::ostringstream resumo;
    int comFalhas = 0;
    for (const auto& [nome, a] : porRelatorio) {
        if (a.total() == 0) continue;
        ++comFalhas;
        resumo << nome << ":";
        for (const auto& [tipo, n] : a.porTipo) resumo << " " << tipo << " " << n << ";";
        resumo << "\n";
        for (const auto& ex : a.exemplos) resumo << "    " << ex << "\n";
    }
    std::cout << "layout: " << comFalhas << " de " << porRelatorio.size() << " execuções com falhas\n" << resumo.str();
    EXPECT_EQ(comFalhas, 0) << resumo.str();
}

} // namespace
