// The national list of conditions sensitive to primary care as the program ships it: its 19
// groups, a code inside each (on the ends of ranges too), codes just outside them, ranges that no
// two groups share, and the refusals of a malformed list.
#include "indicadores/icsap.hpp"
#include "error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using zav::indicadores::ListaIcsap;

TEST(Icsap, NineteenGroupsNamedAsTheOrdinance) {
    const auto& g = ListaIcsap::nacional().grupos();
    ASSERT_EQ(g.size(), 19u);
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i].numero, static_cast<int>(i + 1));
        EXPECT_FALSE(g[i].nome.empty()) << i;
        EXPECT_FALSE(g[i].faixas.empty()) << i;
    }
    EXPECT_EQ(g[5].nome, "Pneumonias bacterianas");
    EXPECT_EQ(g[18].nome, "Doenças relacionadas ao pré-natal e parto");
}

TEST(Icsap, CodesInsideAndJustOutsideEachGroup) {
    struct Caso {
        const char* cid;
        int grupo;
    };
    const Caso casos[] = {
        // 1: vaccine-preventable and related conditions
        {"A33", 1}, {"A359", 1}, {"A32", 0}, {"A36", 1}, {"A37", 1}, {"A38", 0}, {"A95", 1}, {"A94", 0}, {"A96", 0},
        {"B16", 1}, {"B169", 1}, {"B15", 0}, {"B17", 0}, {"B05", 1}, {"B06", 1}, {"B04", 0}, {"B07", 0}, {"B26", 1},
        {"B25", 0}, {"B27", 0}, {"G000", 1}, {"G001", 0}, {"G00", 0}, {"A170", 1}, {"A179", 1}, {"A19", 1},
        {"A150", 1}, {"A159", 1}, {"A160", 1}, {"A169", 1}, {"A18", 1}, {"A14", 0}, {"A20", 0}, {"I00", 1},
        {"I02", 1}, {"I03", 0}, {"A51", 1}, {"A53", 1}, {"A54", 0}, {"B50", 1}, {"B54", 1}, {"B49", 0}, {"B55", 0},
        {"B77", 1}, {"B76", 0}, {"B78", 0},
        // 2: gastroenteritis
        {"E86", 2}, {"E85", 0}, {"E87", 0}, {"A00", 2}, {"A09", 2}, {"A099", 2}, {"A10", 0},
        // 3: anaemia
        {"D50", 3}, {"D509", 3}, {"D51", 0}, {"D49", 0},
        // 4: nutritional deficiencies
        {"E40", 4}, {"E46", 4}, {"E39", 0}, {"E47", 0}, {"E50", 4}, {"E64", 4}, {"E65", 0}, {"E49", 0},
        // 5: ear, nose and throat
        {"H66", 5}, {"H65", 0}, {"H67", 0}, {"J00", 5}, {"J03", 5}, {"J04", 0}, {"J05", 0}, {"J06", 5}, {"J07", 0},
        {"J31", 5}, {"J30", 0}, {"J32", 0},
        // 6: bacterial pneumonia
        {"J13", 6}, {"J14", 6}, {"J12", 0}, {"J153", 6}, {"J154", 6}, {"J158", 6}, {"J159", 6}, {"J150", 0},
        {"J152", 0}, {"J155", 0}, {"J157", 0}, {"J15", 0}, {"J181", 6}, {"J180", 0}, {"J182", 0}, {"J18", 0},
        // 7: asthma
        {"J45", 7}, {"J46", 7}, {"J459", 7}, {"J47", 8}, {"J44", 8}, {"J48", 0},
        // 8: lung diseases
        {"J20", 8}, {"J21", 8}, {"J19", 0}, {"J22", 0}, {"J40", 8}, {"J43", 8}, {"J39", 0},
        // 9-11: hypertension, angina, heart failure
        {"I10", 9}, {"I11", 9}, {"I12", 0}, {"I09", 0}, {"I20", 10}, {"I19", 0}, {"I21", 0}, {"I50", 11},
        {"I49", 0}, {"I51", 0}, {"J81", 11}, {"J80", 0}, {"J82", 0},
        // 12: cerebrovascular
        {"I63", 12}, {"I67", 12}, {"I62", 0}, {"I68", 0}, {"I69", 12}, {"I70", 0}, {"G45", 12}, {"G46", 12},
        {"G44", 0}, {"G47", 0},
        // 13: diabetes, every subcategory of E10 to E14
        {"E100", 13}, {"E101", 13}, {"E105", 13}, {"E109", 13}, {"E119", 13}, {"E128", 13}, {"E130", 13},
        {"E149", 13}, {"E15", 0}, {"E09", 0},
        // 14: epilepsy
        {"G40", 14}, {"G41", 14}, {"G39", 0}, {"G42", 0},
        // 15: kidney and urinary tract infection
        {"N10", 15}, {"N12", 15}, {"N13", 0}, {"N30", 15}, {"N29", 0}, {"N31", 0}, {"N34", 15}, {"N33", 0},
        {"N35", 0}, {"N390", 15}, {"N391", 0}, {"N39", 0}, {"N38", 0},
        // 16: skin infections
        {"A46", 16}, {"A45", 0}, {"A47", 0}, {"L01", 16}, {"L04", 16}, {"L00", 0}, {"L05", 0}, {"L08", 16},
        {"L07", 0}, {"L09", 0},
        // 17: female pelvic inflammatory disease
        {"N70", 17}, {"N73", 17}, {"N69", 0}, {"N74", 0}, {"N75", 17}, {"N76", 17}, {"N77", 0},
        // 18: gastrointestinal ulcer
        {"K25", 18}, {"K28", 18}, {"K24", 0}, {"K29", 0}, {"K920", 18}, {"K922", 18}, {"K923", 0}, {"K91", 0},
        // 19: prenatal care and childbirth
        {"O23", 19}, {"O239", 19}, {"O22", 0}, {"O24", 0}, {"A50", 19}, {"A49", 0}, {"P350", 19}, {"P351", 0},
        {"P34", 0},
        // How the column holds the code: with a dot, lower case, padded.
        {"j18.1", 6}, {" I10 ", 9}, {"", 0}, {"Z0", 0}, {"9999", 0},
    };
    const auto& lista = ListaIcsap::nacional();
    for (const Caso& c : casos) EXPECT_EQ(lista.grupo(c.cid), c.grupo) << "'" << c.cid << "'";
}

// Every code from A000 to Z999 is in one group at most: the ranges of two groups never overlap.
TEST(Icsap, NoCodeIsInTwoGroups) {
    const auto& grupos = ListaIcsap::nacional().grupos();
    std::size_t listados = 0;
    for (char letra = 'A'; letra <= 'Z'; ++letra)
        for (int n = 0; n < 1000; ++n) {
            char cid[5];
            std::snprintf(cid, sizeof cid, "%c%03d", letra, n);
            const std::string c(cid);
            int emQuantos = 0;
            for (const auto& g : grupos) {
                bool nele = false;
                for (const auto& f : g.faixas)
                    nele = nele || (f.de.size() == 3 ? c.substr(0, 3) >= f.de && c.substr(0, 3) <= f.ate : c >= f.de && c <= f.ate);
                emQuantos += nele ? 1 : 0;
            }
            EXPECT_LE(emQuantos, 1) << c;
            listados += emQuantos;
        }
    EXPECT_GT(listados, 500u);
}

TEST(Icsap, MalformedListsAreRefusedNamingTheLine) {
    const struct {
        const char* texto;
        const char* erro;
    } casos[] = {
        {"grupo\t2\tDois\n", "linha 1: grupo fora de ordem"},
        {"grupo\t1\tUm\ncid\t2\tA00\tA09\tx\n", "linha 2: grupo não declarado"},
        {"grupo\t1\tUm\ncid\t1\tA00\tA090\tx\n", "faixa inválida"},
        {"grupo\t1\tUm\ncid\t1\tA09\tA00\tx\n", "faixa inválida"},
        {"# comentário\n\ngrupo\t1\tUm\nxyz\n", "linha 4: linha não reconhecida"},
    };
    for (const auto& c : casos) {
        try {
            ListaIcsap lista(c.texto);
            ADD_FAILURE() << c.texto;
        } catch (const zav::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
    }
    const ListaIcsap uma("grupo\t1\tUm\r\ncid\t1\tA00\tA09\tGastro\r\n");
    EXPECT_EQ(uma.grupo("A05"), 1);
    EXPECT_EQ(uma.grupo("A10"), 0);
}

} // namespace
