// Stored report definitions on a consolidated database at the current version: the two
// definitions the installer delivers read back, titles unique per family in their normalised
// form, delivered definitions kept, and rows written straight into TB_RELATORIO holding anything
// but the family's items refused when read.
#include "reports/definicoes/definicoes.hpp"
#include "support/db_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports::definicoes;

// Each test runs on test::FullDatabaseTest and uses its session s. The helpers read and write
// TB_RELATORIO around the library, so the tests can compare what gravar stores, and what the table
// holds, with what listar, buscar and excluir report.
class Definicoes : public test::FullDatabaseTest {
protected:
    // count(*) always yields exactly one row, so next() is called without checking it. A family's
    // code such as "LAIH24" counts that family's definitions, the delivered ones included.
    std::int64_t linhas(const std::string& cod) {
        auto rs = s.query("select count(*) from TB_RELATORIO where REL_COD = :c", {{"c", cod}});
        rs.next();
        return rs.integer(0);
    }
    // Joins REL_QUERY and REL_ORIGEM with "|" so that one comparison checks both columns, e.g.
    // "'A90X','J189'|1". The title is matched exactly as stored, with no normalisation, so callers
    // pass the trimmed upper-case form. "<ausente>" comes back when no row matches.
    std::string textoGravado(const std::string& cod, const std::string& titulo) {
        auto rs = s.query("select REL_QUERY, REL_ORIGEM from TB_RELATORIO where REL_COD = :c and REL_TITULO = :t",
                          {{"c", cod}, {"t", titulo}});
        if (!rs.next()) return "<ausente>";
        return rs.text(0) + "|" + rs.text(1);
    }
    // Goes past gravar's checks and normalisation and writes REL_ORIGEM '1', the value gravar is
    // seen storing. It plants texts that only the read path can refuse.
    void gravarDireto(const std::string& cod, const std::string& titulo, const std::string& texto) {
        s.exec("insert into TB_RELATORIO (REL_COD, REL_TITULO, REL_QUERY, REL_ORIGEM) values (:c, :t, :q, '1')",
               {{"c", cod}, {"t", titulo}, {"q", texto}});
    }
    // The message of the ErroDefinicao the call raises, "" when it raises none.
    template <class F>
    static std::string erro(F&& f) {
        // Only ErroDefinicao is caught. Any other exception leaves the helper and fails the test,
        // so a different kind of failure can never pass as "".
        try {
            f();
        } catch (const ErroDefinicao& e) {
            return e.what();
        }
        return "";
    }
};

// The installer leaves one LAIH24 definition, one LAIH26 definition and none for LAIH28. Both
// delivered rows are marked entregue and carry an empty erro.
TEST_F(Definicoes, DeliveredDefinitionsReadBackWithTheirCodes) {
    const auto l24 = listar(s, Familia::Laih24);
    ASSERT_EQ(l24.size(), 1u);
    EXPECT_EQ(l24[0].titulo, "PROCEDIMENTOS DE CIRURGIA ELETIVA");
    EXPECT_TRUE(l24[0].entregue);
    EXPECT_EQ(l24[0].erro, "");
    // The list the later release step put in place of the first one.
    ASSERT_EQ(l24[0].itens.size(), 87u);
    EXPECT_EQ(l24[0].itens.front(), "0401020088");
    EXPECT_EQ(l24[0].itens.back(), "0410010120");

    // buscar normalises the title it is given: "  diarias de uti / ui " is trimmed and upper-cased
    // to the stored "DIARIAS DE UTI / UI".
    const auto d26 = buscar(s, Familia::Laih26, "  diarias de uti / ui ");
    ASSERT_TRUE(d26.has_value());
    EXPECT_EQ(d26->titulo, "DIARIAS DE UTI / UI");
    EXPECT_TRUE(d26->entregue);
    ASSERT_EQ(d26->itens.size(), 12u);
    EXPECT_EQ(d26->itens.front(), "0802010075");
    EXPECT_EQ(d26->itens.back(), "0802010067");

    // No definition is delivered for LAIH28, so listar returns an empty vector rather than
    // raising.
    EXPECT_TRUE(listar(s, Familia::Laih28).empty());
    EXPECT_FALSE(buscar(s, Familia::Laih24, "DIARIAS DE UTI / UI").has_value());  // another family's
}

TEST_F(Definicoes, StoredInTheInstallersFormAndReadBackInOrder) {
    // Order kept and a code chosen twice kept twice; lower-case CID codes in capitals.
    gravar(s, Familia::Laih24, "  minha lista ", {"0415010012", "0301060088", "0415010012"});
    // The stored text puts each item in single quotes, separated by commas with no blanks. The
    // title is stored trimmed and upper-cased, and REL_ORIGEM is '1'.
    EXPECT_EQ(textoGravado("LAIH24", "MINHA LISTA"), "'0415010012','0301060088','0415010012'|1");
    const auto d = buscar(s, Familia::Laih24, "Minha Lista");
    ASSERT_TRUE(d.has_value());
    // A definition written through gravar is not delivered, which is what lets excluir remove it
    // later.
    EXPECT_FALSE(d->entregue);
    EXPECT_EQ(d->itens, (std::vector<std::string>{"0415010012", "0301060088", "0415010012"}));

}

TEST_F(Definicoes, CidCodesAndTitlesWithAccentsInCapitals) {
    // Laih28 items are CID codes. gravar upper-cases "a90x" to "A90X" before checking it, although
    // itemValido alone refuses the lower-case form. Upper-casing also covers accented letters:
    // "notificáveis" is stored as "NOTIFICÁVEIS".
    gravar(s, Familia::Laih28, "notificáveis", {"a90x", "J189"});
    EXPECT_EQ(textoGravado("LAIH28", "NOTIFICÁVEIS"), "'A90X','J189'|1");
    const auto d = buscar(s, Familia::Laih28, "NOTIFICÁVEIS");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->itens, (std::vector<std::string>{"A90X", "J189"}));
}

TEST_F(Definicoes, TitlesUniquePerFamilyTrimmedAndUpperCased) {
    // Each family starts with its delivered row, so after these two calls LAIH24 and LAIH26 hold
    // two rows each. The counts below then show that no refused duplicate was stored.
    gravar(s, Familia::Laih24, " xyz ", {"0415010012"});
    gravar(s, Familia::Laih26, "relatório", {"0802010075"});
    struct Caso {
        Familia familia;
        const char* titulo;
    };
    for (const Caso& c : {Caso{Familia::Laih24, "XYZ"}, Caso{Familia::Laih24, "xyz"},
                          Caso{Familia::Laih24, "  Xyz\t"}, Caso{Familia::Laih26, "RELATÓRIO"},
                          Caso{Familia::Laih26, " Relatório "},
                          Caso{Familia::Laih24, "procedimentos de cirurgia eletiva"}}) {
        SCOPED_TRACE(c.titulo);
        // Every case normalises to a title already in the family: case, surrounding blanks and a
        // tab are ignored. The last case collides with the delivered LAIH24 definition. The whole
        // message is compared, its leading and trailing blanks included.
        EXPECT_EQ(erro([&] { gravar(s, c.familia, c.titulo, {"0415010040"}); }),
                  " JÁ EXISTE RELATÓRIO COM ESTE TÍTULO ! ");
    }
    EXPECT_EQ(linhas("LAIH24"), 2);
    EXPECT_EQ(linhas("LAIH26"), 2);
    // The same title in another family is another definition.
    gravar(s, Familia::Laih26, "XYZ", {"0802010075"});
    EXPECT_EQ(linhas("LAIH26"), 3);
}

TEST_F(Definicoes, ChecksInOrderAndNothingStoredOnFailure) {
    struct Caso {
        Familia familia;
        std::string titulo;
        std::vector<std::string> itens;
        std::string mensagem;  // the start of the message
        ErroDefinicao::Campo campo;
    };
    // The first rows show that the item check runs before the title check, since an empty title
    // with no items reports the items. The wording names CID for LAIH28 and procedure for the
    // other families. Procedure codes need exactly ten digits with no quote; CID items fail for
    // being too short, for starting with a digit, or for holding a quote.
    const std::vector<Caso> casos = {
        {Familia::Laih24, "", {}, "NÃO EXISTE PROCEDIMENTO SELECIONADO", ErroDefinicao::Campo::Itens},
        {Familia::Laih26, "T", {}, "NÃO EXISTE PROCEDIMENTO SELECIONADO", ErroDefinicao::Campo::Itens},
        {Familia::Laih28, "T", {}, "NÃO EXISTE CID SELECIONADO", ErroDefinicao::Campo::Itens},
        {Familia::Laih24, "", {"0415010012"}, "TITULO DO RELATÓRIO DEVE SER PREENCHIDO", ErroDefinicao::Campo::Titulo},
        {Familia::Laih24, "   ", {"0415010012"}, "TITULO DO RELATÓRIO DEVE SER PREENCHIDO", ErroDefinicao::Campo::Titulo},
        {Familia::Laih24, "T", {"041501001"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        {Familia::Laih24, "T", {"04150100123"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        {Familia::Laih26, "T", {"0415010012", "041501001A"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        {Familia::Laih26, "T", {"0415010012','1"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        {Familia::Laih28, "T", {"A90"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        {Familia::Laih28, "T", {"190X"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        {Familia::Laih28, "T", {"A9'-"}, "definição inválida: ", ErroDefinicao::Campo::Itens},
        // A title longer than the column: the insert fails, nothing is stored.
        {Familia::Laih24, std::string(81, 'T'), {"0415010012"}, "Erro ao inserir registro na TB_RELATORIO ",
         ErroDefinicao::Campo::Titulo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo + " / " + std::string(codigo(c.familia)) + " / " +
                     (c.itens.empty() ? "" : c.itens.back()));
        try {
            gravar(s, c.familia, c.titulo, c.itens);
            ADD_FAILURE() << "stored";
        } catch (const ErroDefinicao& e) {
            // Only the start of the message is compared, because the invalid-item and
            // failed-insert messages carry further text after their fixed prefix.
            EXPECT_EQ(std::string(e.what()).substr(0, c.mensagem.size()), c.mensagem) << e.what();
            EXPECT_EQ(e.campo(), c.campo);
        }
    }
    // Only the delivered rows remain: every failed gravar stored nothing, including the
    // 81-character title whose insert the database refused.
    EXPECT_EQ(linhas("LAIH24"), 1);
    EXPECT_EQ(linhas("LAIH26"), 1);
    EXPECT_EQ(linhas("LAIH28"), 0);
    // 80 characters fit.
    gravar(s, Familia::Laih24, std::string(80, 'T'), {"0415010012"});
    EXPECT_EQ(linhas("LAIH24"), 2);
}

TEST_F(Definicoes, DeliveredDefinitionsCannotBeDeleted) {
    // Delivered definitions are refused however their title is written, and the counts show that
    // no row went.
    EXPECT_EQ(erro([&] { excluir(s, Familia::Laih24, "PROCEDIMENTOS DE CIRURGIA ELETIVA"); }),
              " ESTE RELATORIO NÃO PODE SER EXCLUIDO ");
    EXPECT_EQ(erro([&] { excluir(s, Familia::Laih26, " diarias de uti / ui"); }),
              " ESTE RELATORIO NÃO PODE SER EXCLUIDO ");
    EXPECT_EQ(linhas("LAIH24"), 1);
    EXPECT_EQ(linhas("LAIH26"), 1);

    gravar(s, Familia::Laih24, "minha", {"0415010012"});
    gravar(s, Familia::Laih26, "MINHA", {"0415010012"});
    // excluir normalises the title and acts within one family only: " Minha " removes LAIH24's
    // "MINHA" and leaves LAIH26's.
    excluir(s, Familia::Laih24, " Minha ");
    EXPECT_FALSE(buscar(s, Familia::Laih24, "MINHA").has_value());
    EXPECT_TRUE(buscar(s, Familia::Laih26, "MINHA").has_value()) << "only the one family's definition goes";
    // erro returns a non-empty text only when an ErroDefinicao is raised. Both a missing
    // definition and an over-long title therefore raise one, while buscar on that same title just
    // finds nothing.
    EXPECT_NE(erro([&] { excluir(s, Familia::Laih24, "MINHA"); }), "") << "deleting what is not there";
    EXPECT_NE(erro([&] { excluir(s, Familia::Laih24, std::string(81, 'T')); }), "");
    EXPECT_FALSE(buscar(s, Familia::Laih24, std::string(81, 'T')).has_value());
}

// Rows written into the table by other means: every one holds a quote or a comment marker that
// would change a statement built from the text as it is; none is ever handed out as a list.
TEST_F(Definicoes, RowsWrittenStraightIntoTheTableHoldingSqlAreRefused) {
    struct Caso {
        const char* cod;
        const char* texto;
    };
    const std::vector<Caso> casos = {
        {"LAIH24", "'0415010012') or (1=1) --"},
        {"LAIH24", "'0415010012','0401020100' /* ,'0401020100' */"},
        {"LAIH24", "'0415010012'--"},
        {"LAIH26", "'0415010012'' or ''1''=''1'"},
        {"LAIH26", "0415010012,0401020100"},  // no quotes
        {"LAIH26", "'0415010012',,'0401020100'"},
        {"LAIH26", "'0415010012', select"},
        {"LAIH28", "'A90X','J18' || '9'"},
        {"LAIH28", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cod) + " " + c.texto);
        // Dereferenced without a check because every cod in the cases is a code familiaDoRelatorio
        // recognises.
        const Familia f = *familiaDoRelatorio(c.cod);
        gravarDireto(c.cod, "INJETADO", c.texto);
        // buscar upper-cases "injetado" to the planted "INJETADO" and must raise on its text
        // rather than return items.
        const std::string msg = erro([&] { buscar(s, f, "injetado"); });
        EXPECT_EQ(msg.substr(0, std::string("definição inválida: ").size()), "definição inválida: ") << msg;
        bool listado = false;
        // listar does not raise on a bad row. It returns the row with no items and a non-empty
        // erro, so the row stays visible and can still be deleted.
        for (const auto& d : listar(s, f)) {
            if (d.titulo != "INJETADO") continue;
            listado = true;
            EXPECT_TRUE(d.itens.empty());
            EXPECT_NE(d.erro, "");
        }
        EXPECT_TRUE(listado) << "shown, so that it can be deleted";
        // Each case inserts under the same title, so the row is removed before the next one.
        // Because it is not delivered, excluir accepts it.
        excluir(s, f, "INJETADO");
    }
    // A valid text written by another installation, with blanks and small letters, is read.
    gravarDireto("LAIH28", "ANTIGO", " 'a90x' ,'J189'");
    // On read, blanks around the quoted items are tolerated and the items are upper-cased.
    EXPECT_EQ(buscar(s, Familia::Laih28, "ANTIGO")->itens, (std::vector<std::string>{"A90X", "J189"}));
}

// Lists longer than the engine's IN list: the condition is cut into pieces joined by OR and the
// statement still runs and finds the item that sits last.
TEST_F(Definicoes, LongListsMakeConditionsTheEngineRuns) {
    struct Caso {
        std::size_t itens;
        std::size_t condicoes;
    };
    // Each case sits on either side of a multiple of 999. With 999 items one IN list suffices,
    // 1000 and 1998 need two, and 1999 needs three: 999 + 999 + 1.
    for (const Caso c : {Caso{1, 1}, Caso{999, 1}, Caso{1000, 2}, Caso{1998, 2}, Caso{1999, 3}}) {
        SCOPED_TRACE(c.itens);
        std::vector<std::string> itens;
        // The filler items are ten-digit numbers from 1000000001 upward that match no title. The
        // real title is pushed last, so a match proves the final piece of the condition took part.
        for (std::size_t i = 1; i < c.itens; ++i) itens.push_back(std::to_string(1000000000 + i));
        itens.push_back("DIARIAS DE UTI / UI");
        const std::string cond = condicaoEmLista("REL_TITULO", itens);
        std::size_t ins = 0;
        // Counts occurrences of the exact text " in  ( ", two blanks included, which ties this
        // check to the spacing condicaoEmLista produces.
        for (auto at = cond.find(" in  ( "); at != std::string::npos; at = cond.find(" in  ( ", at + 1)) ++ins;
        EXPECT_EQ(ins, c.condicoes);
        auto rs = s.query("select REL_COD from TB_RELATORIO where " + cond);
        // Exactly one row may come back: LAIH26's delivered "DIARIAS DE UTI / UI".
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0).substr(0, 6), "LAIH26");
        EXPECT_FALSE(rs.next());
    }
    // Quotes inside an item stay inside its literal.
    auto rs = s.query("select count(*) from TB_RELATORIO where " +
                      condicaoEmLista("REL_TITULO", {"X') or (1=1", "DIARIAS DE UTI / UI"}));
    rs.next();
    // A count of 1 shows that the quoted "or (1=1)" stayed part of a literal and did not match
    // every row.
    EXPECT_EQ(rs.integer(0), 1);
}

// Pure checks with no database, so plain TEST without the fixture.
TEST(DefinicoesItens, ItemChecksAndFamilies) {
    struct Caso {
        Familia familia;
        const char* item;
        bool valido;
    };
    // Laih24 and Laih26 items need ten digits with no blanks, and the letter l in "04150100l2"
    // fails. Laih28 takes upper-case CID codes of four characters, such as "A90X" and "J189",
    // beginning with a letter. Laih25 accepts neither item shown here.
    for (const Caso& c : {Caso{Familia::Laih24, "0415010012", true}, Caso{Familia::Laih26, "0802010075", true},
                          Caso{Familia::Laih24, "041501001", false}, Caso{Familia::Laih24, " 0415010012", false},
                          Caso{Familia::Laih24, "04150100l2", false}, Caso{Familia::Laih26, "", false},
                          Caso{Familia::Laih28, "A90X", true}, Caso{Familia::Laih28, "J189", true},
                          Caso{Familia::Laih28, "a90x", false}, Caso{Familia::Laih28, "1234", false},
                          Caso{Familia::Laih28, "A90", false}, Caso{Familia::Laih28, "A90X1", false},
                          Caso{Familia::Laih28, "A9-X", false}, Caso{Familia::Laih25, "'", false},
                          Caso{Familia::Laih25, "", false}}) {
        EXPECT_EQ(itemValido(c.familia, c.item), c.valido) << codigo(c.familia) << " \"" << c.item << "\"";
    }
    struct Codigo {
        const char* texto;
        std::optional<Familia> familia;
    };
    // Any letter case is accepted, with an optional trailing "A". An unknown family, a "B" suffix,
    // a code that is too short or an empty text all give nullopt.
    for (const Codigo& c : {Codigo{"LAIH24", Familia::Laih24}, Codigo{"LAIH24A", Familia::Laih24},
                            Codigo{"laih24a", Familia::Laih24}, Codigo{"Laih25", Familia::Laih25},
                            Codigo{"LAIH25A", Familia::Laih25}, Codigo{"laih26", Familia::Laih26},
                            Codigo{"LAIH28A", Familia::Laih28}, Codigo{"LAIH27", std::nullopt},
                            Codigo{"LAIH24B", std::nullopt}, Codigo{"LAIH2", std::nullopt},
                            Codigo{"", std::nullopt}}) {
        EXPECT_EQ(familiaDoRelatorio(c.texto), c.familia) << c.texto;
    }
    // codigo returns the mixed-case form "Laih25", whereas the tests store and count rows under
    // upper-case codes such as "LAIH24".
    EXPECT_EQ(codigo(Familia::Laih25), "Laih25");
    // Trims blanks and tabs at both ends and upper-cases accented letters too.
    EXPECT_EQ(normalizarTitulo("  ação é ótima \t"), "AÇÃO É ÓTIMA");
}

} // namespace
