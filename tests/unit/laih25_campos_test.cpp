// The AIH data report's field catalogue, its coded conversions and the flow of an admission's
// pieces into 132-character lines.
#include "reports/laih25/campos.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace zav::reports::laih25;

TEST(Laih25Catalogo, EightyOneUniqueCaptionsInPositionOrder) {
    std::set<std::string_view> legendas;
    int esperada = 1;
    for (const auto& c : campos()) {
        EXPECT_EQ(c.posicao, esperada++);
        EXPECT_TRUE(legendas.insert(c.legenda).second) << c.legenda;
        // Every column but the value is an admission column.
        if (c.posicao != kPosicaoValor) { EXPECT_EQ(c.coluna.substr(0, 3), "AH_") << c.legenda; }
    }
    EXPECT_EQ(legendas.size(), 81u);
    EXPECT_EQ(campos()[kPosicaoValor - 1].legenda, "VALOR AIH");
    EXPECT_EQ(campos()[kPosicaoValor - 1].conversao, Conversao::Valor);
    // The converted and the raw form of one column.
    EXPECT_EQ(campoPorLegenda("PROCEDIMENTO PRINCIPAL")->coluna, campoPorLegenda("PROCEDIMENTO PRINCIPAL(COD)")->coluna);
    EXPECT_EQ(campoPorLegenda("PROCEDIMENTO PRINCIPAL")->conversao, Conversao::Procedimento);
    EXPECT_EQ(campoPorLegenda("PROCEDIMENTO PRINCIPAL(COD)")->conversao, Conversao::Texto);
    EXPECT_EQ(campoPorLegenda("MOTIVO SAIDA")->prefixo, "000000");
    EXPECT_EQ(campoPorLegenda("MOTIVO SAIDA")->tabela, "0023");
}

TEST(Laih25Catalogo, OnlyCatalogueCaptionsAreFields) {
    const std::vector<std::pair<std::string, bool>> casos = {
        {"SITUACAO", true},
        {"MUDANÇA DE PROCEDIMENTO", true},
        {"NUEMRO AIH ANTERIOR", true},  // as the catalogue spells it
        {"TIPO FAEC", true},
        {"situacao", false},           // captions are compared exactly
        {" SITUACAO", false},
        {"AH_SITUACAO", false},        // a column is not a caption
        {"SITUACAO'--", false},
        {"SITUACAO/*", false},
        {"", false},
    };
    for (const auto& [legenda, valida] : casos) EXPECT_EQ(campoDoCatalogo(legenda), valida) << legenda;
}

TEST(Laih25Conversoes, CodedValuesAndTheirFallback) {
    struct Caso {
        Conversao c;
        const char* valor;
        const char* esperado;
    };
    const std::vector<Caso> casos = {
        {Conversao::Situacao, "0", "OK       "},
        {Conversao::Situacao, "1", "REJEITADA"},
        {Conversao::Situacao, "9", "9"},
        {Conversao::Data, "20120315", "15/03/2012"},
        {Conversao::Data, "2012031", "2012031"},
        {Conversao::SimNao12, "1", "SIM"},
        {Conversao::SimNao12, "2", "NAO"},
        {Conversao::SimNao12, "0", "0"},
        {Conversao::SimNao01, "0", "SIM"},
        {Conversao::SimNao01, "1", "NAO"},
        {Conversao::SimNao01, "2", "2"},
        {Conversao::TipoDocumento, "1", "PIS/PASEP "},
        {Conversao::TipoDocumento, "4", "CPF       "},
        {Conversao::TipoDocumento, "5", "IGNORADO  "},
        {Conversao::TipoDocumento, "6", "6"},
        {Conversao::Vinculo, "2", "DESEMPREGADO"},
        {Conversao::Vinculo, "6", "EMPREGADOR  "},
        {Conversao::Vinculo, "7", "7"},
        {Conversao::Instrucao, "1", "ANALFABETO   "},
        {Conversao::Instrucao, "4", "TERCEIRO GRAU"},
        {Conversao::Instrucao, "0", "0"},
        {Conversao::Texto, "  ABC  ", "ABC"},
        {Conversao::Situacao, " 1 ", "REJEITADA"},  // the value is trimmed first
    };
    for (const auto& k : casos) EXPECT_EQ(converteFixo(k.c, k.valor), k.esperado) << k.valor;
}

TEST(Laih25Fluxo, PiecesNeverSplitAcrossLines) {
    const auto de = [](std::size_t n, char c) { return std::string(n, c); };
    // 100 + 32 = 132 fits exactly; one more character starts a new line, the line left behind
    // padded to 132.
    EXPECT_EQ(fluiPecas({de(100, 'A'), de(32, 'B')}), (std::vector<std::string>{de(100, 'A') + de(32, 'B')}));
    EXPECT_EQ(fluiPecas({de(100, 'A'), de(33, 'B'), de(5, 'C')}),
              (std::vector<std::string>{de(100, 'A') + de(32, ' '), de(33, 'B') + de(5, 'C')}));
    // A piece longer than a line stands alone, with no empty line before it, and wraps at 132.
    const auto longa = fluiPecas({de(140, 'L'), de(10, 'D')});
    ASSERT_EQ(longa.size(), 2u);
    EXPECT_EQ(longa[0], de(140, 'L'));
    EXPECT_EQ(longa[1], de(10, 'D'));
    EXPECT_EQ(quebraLinha(longa[0]), (std::vector<std::string>{de(132, 'L'), de(8, 'L')}));
    EXPECT_EQ(quebraLinha(de(132, 'X')), (std::vector<std::string>{de(132, 'X')}));
    EXPECT_TRUE(fluiPecas({}).empty());
    // Characters, not bytes: a caption with "Ç" takes one column for it.
    const std::string acento = "MUDANÇA";  // 7 characters, 8 bytes
    const auto linhas = fluiPecas({de(125, 'A'), acento});
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(zav::util::characters(linhas[0]), 132u);
    const auto quebra = quebraLinha(de(131, 'A') + "ÇÇ");
    ASSERT_EQ(quebra.size(), 2u);
    EXPECT_EQ(quebra[0], de(131, 'A') + "Ç");
    EXPECT_EQ(quebra[1], "Ç");
}

TEST(Laih25Fluxo, PieceAndValueTexts) {
    EXPECT_EQ(peca("SEXO", "M"), "SEXO : M      ");
    EXPECT_EQ(valorImpresso(1234.5), "      1.234,50");
    EXPECT_EQ(valorImpresso(0), "          0,00");
    EXPECT_EQ(valorImpresso(123456789.01), "123.456.789,01");
}

} // namespace
