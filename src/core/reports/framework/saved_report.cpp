/*
 * Writes a prepared report as tab-separated text lines and reads it back: a magic-and-version
 * line, a TITLE line, a SETUP line, then PAGE markers each followed by T, L or R item lines,
 * closed by END. Text fields are escaped so tabs and newlines inside them cannot break the field
 * or line split, and numbers are printed with enough digits to read back as the same double.
 * saveReport gzips that text into a file through writeFileAtomically. loadReport takes gzip or
 * plain text, and errors from the compressed stream get the same "not a valid saved report"
 * wording that readReport raises through bad.
 */
#include "reports/framework/saved_report.hpp"

#include "error.hpp"
#include "util/files.hpp"
#include "util/gzip_stream.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace zav::reports {

namespace {

// readReport requires the first line to be exactly this magic, a blank and kVersion; a line that
// starts with the magic but carries another number is reported as an unsupported version rather
// than a missing header.
constexpr const char* kMagic = "ZAVDTS-RELATORIO";
constexpr int kVersion = 1;

// Backslash is escaped too, so unescape can tell an escaped tab from a literal backslash followed
// by 't'; every other byte, UTF-8 included, passes unchanged.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// With 17 significant digits any double reads back exactly through from_chars: for example, 0.1 is
// written as 0.10000000000000001 and parses to the same value.
std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Every parse failure ends here with the 1-based line number; loadReport recognises these messages
// by their "relatório salvo válido" wording.
[[noreturn]] void bad(std::size_t line, const std::string& why) {
    throw Error("O arquivo não é um relatório salvo válido: " + why + " (linha " + std::to_string(line) + ").");
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives three fields and an empty line gives
// one, so the exact field counts readReport checks match the writer's separators and f[0] always
// exists.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto tab = s.find('\t', start);
        out.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

// The inverse of escape; a lone trailing backslash or any other escaped character rejects the
// line.
std::string unescape(const std::string& s, std::size_t line) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) bad(line, "escape incompleto");
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: bad(line, "escape desconhecido");
        }
    }
    return out;
}

// Rejects partial parses such as "12x", NaN, infinity and magnitudes above 1e7, so coordinates and
// sizes read back stay in a bounded range.
double number(const std::string& s, std::size_t line) {
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e7)
        bad(line, "número inválido '" + s + "'");
    return v;
}

bool flag(const std::string& s, std::size_t line) {
    if (s == "0") return false;
    if (s == "1") return true;
    bad(line, "indicador inválido '" + s + "'");
}

Align align(const std::string& s, std::size_t line) {
    if (s == "L") return Align::Left;
    if (s == "C") return Align::Center;
    if (s == "R") return Align::Right;
    bad(line, "alinhamento inválido '" + s + "'");
}

} // namespace

// Only text, line and rectangle items are written; an item of any other alternative is skipped.
void writeReport(const PreparedReport& r, std::ostream& o) {
    o << kMagic << ' ' << kVersion << '\n';
    o << "TITLE\t" << escape(r.title) << '\n';
    o << "SETUP\t" << (r.setup.orientation == Orientation::Portrait ? 'P' : 'L') << '\t' << num(r.setup.marginMm) << '\n';
    for (const Page page : r.pages) {
        o << "PAGE\n";
        for (const auto& item : page.items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                // A T line has 11 fields: x, y, w, h, alignment letter, bold, italic, point size,
                // family and text. Only family and text are escaped, being the only free text.
                o << "T\t" << num(t->x) << '\t' << num(t->y) << '\t' << num(t->w) << '\t' << num(t->h) << '\t'
                  << (t->align == Align::Left ? 'L' : t->align == Align::Center ? 'C' : 'R') << '\t'
                  << (t->font.bold ? 1 : 0) << '\t' << (t->font.italic ? 1 : 0) << '\t' << num(t->font.pointSize)
                  << '\t' << escape(t->font.family.str()) << '\t' << escape(t->text) << '\n';
            } else if (const auto* l = std::get_if<LineItem>(&item)) {
                // An L line has 6 fields: both end points, then the stroke width.
                o << "L\t" << num(l->x1) << '\t' << num(l->y1) << '\t' << num(l->x2) << '\t' << num(l->y2) << '\t'
                  << num(l->width) << '\n';
            } else if (const auto* b = std::get_if<RectItem>(&item)) {
                // The fill goes out as a plain decimal integer; readReport accepts only values up
                // to 0xFFFFFF.
                o << "R\t" << num(b->x) << '\t' << num(b->y) << '\t' << num(b->w) << '\t' << num(b->h) << '\t'
                  << b->fill << '\t' << (b->outline ? 1 : 0) << '\n';
            }
        }
    }
    o << "END\n";
}

std::string serializeReport(const PreparedReport& r) {
    std::ostringstream o;
    writeReport(r, o);
    return std::move(o).str();
}

PreparedReport readReport(std::istream& in) {
    PreparedReport r;
    Page page;  // the page being read; it goes to the report's pages at the next page or the end
    bool inPage = false;
    std::string line;
    std::size_t n = 0;
    auto next = [&]() -> bool {
        if (!std::getline(in, line)) return false;
        ++n;
        return true;
    };
    // When the file is empty, getline leaves `line` empty, so the magic prefix test fails and the
    // error is "cabeçalho ausente".
    if (!next() || line != std::string(kMagic) + " " + std::to_string(kVersion)) {
        if (line.rfind(kMagic, 0) == 0) bad(1, "versão do arquivo não suportada");
        bad(1, "cabeçalho ausente");
    }
    if (!next()) bad(n, "arquivo incompleto");
    auto f = split(line);
    // Because the title is escaped, a tab in it cannot add a field, so exactly two fields are
    // expected.
    if (f.size() != 2 || f[0] != "TITLE") bad(n, "título ausente");
    r.title = unescape(f[1], n);
    if (!next()) bad(n, "arquivo incompleto");
    f = split(line);
    if (f.size() != 3 || f[0] != "SETUP" || (f[1] != "P" && f[1] != "L")) bad(n, "página inválida");
    r.setup.orientation = f[1] == "P" ? Orientation::Portrait : Orientation::Landscape;
    r.setup.marginMm = number(f[2], n);
    bool ended = false;
    while (next()) {
        if (line == "END") {
            ended = true;
            break;
        }
        if (line == "PAGE") {
            // A PAGE line closes the page before it, so a PAGE with no items still yields an empty
            // page.
            if (inPage) r.pages.push_back(page);
            page.items.clear();
            inPage = true;
            continue;
        }
        // Any item line before the first PAGE is rejected.
        if (!inPage) bad(n, "item fora de página");
        f = split(line);
        auto& items = page.items;
        // The kind letter and the exact field count must both match; a known letter with the wrong
        // count falls through to "item desconhecido".
        if (f[0] == "T" && f.size() == 11) {
            TextItem t;
            t.x = number(f[1], n);
            t.y = number(f[2], n);
            t.w = number(f[3], n);
            t.h = number(f[4], n);
            t.align = align(f[5], n);
            t.font.bold = flag(f[6], n);
            t.font.italic = flag(f[7], n);
            t.font.pointSize = number(f[8], n);
            t.font.family = unescape(f[9], n);
            t.text = unescape(f[10], n);
            items.push_back(std::move(t));
        } else if (f[0] == "L" && f.size() == 6) {
            items.emplace_back(LineItem{number(f[1], n), number(f[2], n), number(f[3], n), number(f[4], n), number(f[5], n)});
        } else if (f[0] == "R" && f.size() == 7) {
            RectItem b{number(f[1], n), number(f[2], n), number(f[3], n), number(f[4], n)};
            std::uint32_t fill = 0;
            const auto [p, ec] = std::from_chars(f[5].data(), f[5].data() + f[5].size(), fill);
            // The colour must be a whole unsigned decimal within 24 bits; "16777216" or "12a" is
            // rejected.
            if (ec != std::errc() || p != f[5].data() + f[5].size() || fill > 0xFFFFFF) bad(n, "cor inválida");
            b.fill = fill;
            b.outline = flag(f[6], n);
            items.emplace_back(b);
        } else {
            bad(n, "item desconhecido");
        }
    }
    // A file without END is rejected even if every line read was valid; `n` is then the last line
    // present.
    if (!ended) bad(n, "arquivo incompleto");
    if (inPage) r.pages.push_back(page);
    return r;
}

PreparedReport parseReport(const std::string& contents) {
    std::istringstream in(contents);
    return readReport(in);
}

// The file holds the text compressed (gzip): a page of text items takes a few KB as text and a
// fraction of it compressed. Files of earlier versions, plain text, are read as they are.
void saveReport(const PreparedReport& report, const std::filesystem::path& file) {
    // finish() is called inside the callback, so the compressed stream is completed before
    // writeFileAtomically finishes the file.
    util::writeFileAtomically(file, [&](std::ostream& out) {
        util::GzipWriter z(out);
        writeReport(report, z);
        z.finish();
    });
}

PreparedReport loadReport(const std::filesystem::path& file) {
    // Opened in binary so the gzip bytes reach the check and the reader unaltered.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("Não foi possível ler " + file.string());
    if (!util::looksGzip(in)) return readReport(in);
    util::GzipReader z(in);
    try {
        return readReport(z);
    } catch (const Error& e) {
        const std::string what = e.what();
        if (what.find("relatório salvo válido") != std::string::npos) throw;
        throw Error("O arquivo não é um relatório salvo válido: " + what);
    }
}

} // namespace zav::reports
