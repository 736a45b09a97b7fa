// Formats, fixed-point money, text helpers, the message-pump throttle and the version notice.
#include "error.hpp"
#include "shell/dates.hpp"
#include "shell/format.hpp"
#include "shell/money.hpp"
#include "shell/processa_mensagens.hpp"
#include "shell/text_functions.hpp"
#include "shell/version_info.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace zav::shell;

// A dot goes every three integer digits and a comma before the decimals; rounding is to the
// nearest, so 2.675 reaches "2,68" though its binary value lies just under, 999.995 carries into a
// new thousands group and -0.004 prints with no minus.
TEST(Format, Numbers) {
    const struct {
        double v;
        int d;
        const char* expected;
    } cases[] = {
        {0, 2, "0,00"},          {1234567.891, 2, "1.234.567,89"}, {-1234.5, 2, "-1.234,50"},
        {2.675, 2, "2,68"},      {0.005, 2, "0,01"},               {-0.004, 2, "0,00"},
        {999.995, 2, "1.000,00"}, {123, 0, "123"},                  {1e15, 0, "1.000.000.000.000.000"},
        {0.29, 2, "0,29"},       {12.5, 1, "12,5"},                {1000, 2, "1.000,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::number(c.v, c.d), c.expected) << c.v;
    EXPECT_EQ(fmt::integer(-1234567), "-1.234.567");
    EXPECT_EQ(fmt::integer(999), "999");
    EXPECT_THROW(fmt::number(std::numeric_limits<double>::infinity()), zav::Error);
}

TEST(Format, WholeCentsPrintTheirDigitsWithThousandsAtEveryScale) {
    // Amounts of whole cents, as reports sum them, written from the cents themselves.
    auto esperado = [](std::int64_t cents) {
        const bool neg = cents < 0;
        const std::string d = std::to_string(neg ? -cents : cents);
        const std::string inteiro = d.size() > 2 ? d.substr(0, d.size() - 2) : "0";
        std::string agrupado;
        for (std::size_t i = 0; i < inteiro.size(); ++i) {
            if (i > 0 && (inteiro.size() - i) % 3 == 0) agrupado += '.';
            agrupado += inteiro[i];
        }
        // Fewer than two digits are zero-filled, so 9 cents gives "0,09" with integer part "0".
        const std::string dec = d.size() >= 2 ? d.substr(d.size() - 2) : "0" + d;
        return (neg ? "-" : "") + agrupado + "," + dec;
    };
    for (std::int64_t c : {std::int64_t{0}, std::int64_t{1}, std::int64_t{9}, std::int64_t{10}, std::int64_t{99},
                           std::int64_t{100}, std::int64_t{99999}, std::int64_t{100000}, std::int64_t{123456789},
                           std::int64_t{99999999999}, std::int64_t{100000000000}, std::int64_t{123456789012345}}) {
        for (std::int64_t v : {c, -c}) EXPECT_EQ(fmt::number(static_cast<double>(v) / 100, 2), esperado(v)) << v;
    }
    std::int64_t c = 7;
    // A fixed pseudo-random walk of 2000 amounts; c stays under 1e11, so c * 7919 stays under
    // about 7.9e14 and fits in int64.
    for (int i = 0; i < 2000; ++i, c = (c * 7919 + 13) % 100000000000) EXPECT_EQ(fmt::number(c / 100.0, 2), esperado(c)) << c;
    // Sums that drift from whole cents by a binary fraction still print the cents.
    EXPECT_EQ(fmt::number(0.1 + 0.2, 2), "0,30");
    // A negative value that rounds to zero prints as zero without a sign, both as a number and as
    // money.
    EXPECT_EQ(fmt::number(-0.0000001, 2), "0,00");
    EXPECT_EQ(fmt::money(-1e-9), "R$ 0,00");
}

TEST(Format, MoneyWithSymbolAndParenthesesForNegatives) {
    EXPECT_EQ(fmt::money(1234.56), "R$ 1.234,56");
    // Negatives go in parentheses with the symbol inside; "-0,005" rounds away from zero to one
    // cent before formatting.
    EXPECT_EQ(fmt::money(-1234.56), "(R$ 1.234,56)");
    EXPECT_EQ(fmt::money(0.0), "R$ 0,00");
    EXPECT_EQ(fmt::money(Money::parse("-0,005")), "(R$ 0,01)");
    EXPECT_EQ(fmt::money(Money::parse("1000000")), "R$ 1.000.000,00");
    // fmt::amount omits the symbol and uses a leading minus; parse also takes a dot as the decimal
    // separator.
    EXPECT_EQ(fmt::amount(Money::parse("-1234.5")), "-1.234,50");
}

TEST(Format, DatesAndTimes) {
    const zav::db::Timestamp t{2012, 3, 8, 7, 5, 9, 0};
    EXPECT_EQ(fmt::date(t), "08/03/2012");
    EXPECT_EQ(fmt::shortTime(t), "07:05");
    EXPECT_EQ(fmt::longTime(t), "07:05:09");
    EXPECT_EQ(fmt::parseDate("29/02/2012"), (zav::db::Timestamp{2012, 2, 29}));
    // parseDate needs two-digit day and month and a real calendar date: 29/02 passes in 2012,
    // 30/02 does not.
    for (const char* bad : {"30/02/2012", "1/1/2012", "aa/bb/cccc", ""})
        EXPECT_THROW(fmt::parseDate(bad), zav::Error) << bad;
    EXPECT_DOUBLE_EQ(fmt::parseNumber("1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(fmt::parseNumber("-12,5"), -12.5);
    for (const char* bad : {"", "1,2,3", "abc", "12a"}) EXPECT_THROW(fmt::parseNumber(bad), zav::Error) << bad;
}

// Money counts ten-thousandths in an int64: each += 0.1 adds exactly 1000 units, so 100000
// additions reach 10000 exactly while the double sum drifts.
TEST(Money, RunningTotalsDoNotDrift) {
    Money total;
    double naive = 0;
    for (int i = 0; i < 100000; ++i) {
        total += 0.1;
        naive += 0.1;
    }
    EXPECT_EQ(total, Money::parse("10000"));
    EXPECT_NE(naive, 10000.0);  // the reason for the type
    EXPECT_EQ(Money::fromDouble(0.29).units(), 2900);
    EXPECT_EQ(Money::fromDouble(-1.00005).units(), -10001);  // half away from zero
    EXPECT_EQ(Money::parse("12,3456").units(), 123456);
    EXPECT_EQ((Money::parse("1.5") - Money::parse("2")).units(), -5000);
    // cents() rounds half away from zero: 1250 units give 13 cents and -1250 give -13.
    EXPECT_EQ(Money::parse("0,125").cents(), 13);
    EXPECT_EQ(Money::parse("-0,125").cents(), -13);
    // More than four decimals, a lone sign or two dots are refused; an out-of-range double and an
    // int64 overflow on addition throw instead of wrapping.
    for (const char* bad : {"", "-", "1,23456", "1.2.3", "x"}) EXPECT_THROW(Money::parse(bad), zav::Error) << bad;
    EXPECT_THROW(Money::fromDouble(1e300), zav::Error);
    EXPECT_THROW(Money::fromUnits(std::numeric_limits<std::int64_t>::max()) + Money::fromUnits(1), zav::Error);
}

TEST(TextFunctions, PaddingAndZeros) {
    // Padding trims surrounding spaces first and never shortens: " 42 " becomes "42" then "00042",
    // and a six-character input at width 3 stays whole.
    EXPECT_EQ(lpad(" 42 ", 5, '0'), "00042");
    EXPECT_EQ(rpad("AB", 4, ' '), "AB  ");
    EXPECT_EQ(lpad("123456", 3, '0'), "123456");
    EXPECT_EQ(rpad("  ção ", 5, '.'), "ção..");  // characters, not bytes
    EXPECT_EQ(lpad("", 2, '0'), "00");
    const struct {
        const char* in;
        const char* out;
    } zeros[] = {{"000", ""}, {"00120", "120"}, {"", ""}, {"120", "120"}, {"0a0", "a0"}};
    // Only leading zeros go, so "000" becomes empty and "0a0" keeps its inner zero.
    for (const auto& z : zeros) EXPECT_EQ(TiraZerosEsquerda(z.in), z.out) << z.in;
}

// roundto2 truncates toward zero, yet 0.29, whose hundredfold is just under 29 in binary, keeps
// its cent; huge values pass unchanged and NaN throws.
TEST(TextFunctions, RoundTo2CutsTowardsZeroWithoutARangeLimit) {
    const struct {
        double in, out;
    } cases[] = {{12.349, 12.34}, {-12.349, -12.34}, {0.29, 0.29}, {1.005, 1.0}, {0, 0}, {99.999, 99.99},
                 // beyond what a 32-bit hundredfold could hold
                 {30000000.129, 30000000.12}, {-5e9, -5e9}, {1e20, 1e20}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundto2(c.in), c.out) << c.in;
    EXPECT_THROW(roundto2(std::numeric_limits<double>::quiet_NaN()), zav::Error);
}

TEST(TextFunctions, HistSwitchesToHistoryTables) {
    // With false, tb_aih in any letter case becomes lower-case tb_haih, also as the start of
    // tb_aih_msg; an existing tb_haih is not doubled and true leaves the text alone.
    EXPECT_EQ(hist("select * from TB_AIH a, tb_aih_msg m", false), "select * from tb_haih a, tb_haih_msg m");
    EXPECT_EQ(hist("select * from TB_AIH a", true), "select * from TB_AIH a");
    EXPECT_EQ(hist("select * from Tb_Aih join tb_haih", false), "select * from tb_haih join tb_haih");
    EXPECT_EQ(hist("select 1 from tb_pa", false), "select 1 from tb_pa");
}

TEST(Dates, DataAAAAMMDD) {
    // Day, month, year become year, month, day; a four-character input comes back with its halves
    // swapped.
    EXPECT_EQ(DataAAAAMMDD("28032012"), "20120328");
    EXPECT_EQ(DataAAAAMMDD("0103"), "0301");
    EXPECT_EQ(DataAAAAMMDD(""), "");
}

TEST(ProcessaMensagens, LetsMessagesThroughAtMostOncePerFiveSeconds) {
    using namespace std::chrono;
    steady_clock::time_point now{};
    int pumps = 0;
    // The pump runs only when the call returns true; the clock starts at construction, so the
    // first call at time zero is refused.
    ProcessaMensagens pm([&] { ++pumps; }, [&] { return now; });
    EXPECT_FALSE(pm());
    now += seconds(5);
    EXPECT_FALSE(pm());  // exactly five seconds is not more than five
    now += milliseconds(1);
    EXPECT_TRUE(pm());
    now += seconds(3);
    EXPECT_FALSE(pm());
    now += seconds(3);
    EXPECT_TRUE(pm());
    now += seconds(6);
    // reset restarts the interval from the current clock, so a call six seconds after the last
    // pump is refused.
    pm.reset();  // a log-on records the present time
    EXPECT_FALSE(pm());
    EXPECT_EQ(pumps, 2);
}

TEST(VersionInfo, VersionLineLayout) {
    // After the prefix come six digits of month and four of version, split two and two into major
    // and minor and read whole as 460.
    auto v = parseVersionLine("zavdtsversaoinfo2012020460");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->cmpt, "201202");
    EXPECT_EQ(v->version, 460);
    EXPECT_EQ(v->major + "." + v->minor, "04.60");
    EXPECT_TRUE(parseVersionLine("zavdtsversaoinfo2012020460 comentário\r"));
    // The prefix must start the line; trailing text after the digits is allowed.
    EXPECT_FALSE(parseVersionLine("Nova versão zavdtsversaoinfo2012020460"));
    EXPECT_FALSE(parseVersionLine(""));
    // A line with the prefix but bad or too few digits throws rather than being skipped.
    for (const char* bad : {"zavdtsversaoinfo201202", "zavdtsversaoinfo20120204x0", "zavdtsversaoinfo2012AB0460"})
        EXPECT_THROW(parseVersionLine(bad), zav::Error) << bad;
}

TEST(VersionInfo, NoticeCollectsTheTextOfNewerVersionsOfTheBuildMonth) {
    const std::string file = "Cabeçalho\r\n"
                             "zavdtsversaoinfo2012010470\r\n"
                             "outro mês\r\n"
                             "zavdtsversaoinfo2012020460\r\n"
                             "Correção do relatório\r\n"
                             "Nova importação\r\n"
                             "zavdtsversaoinfo2012020450\r\n"
                             "mesma versão\r\n";
    // Only entries of the build month newer than 450 count; each gives a "Versão : major.minor"
    // line plus the text lines up to the next version line, with CRLF turned into newlines.
    const auto text = newerVersionsText(file, "201202", 450);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Versão : 04.60\nCorreção do relatório\nNova importação\n");
    EXPECT_EQ(versionNotice("http://zavd.example", *text),
              "ATENÇÃO:\nEXISTE NOVA VERSÃO DO SISTEMA DISPONÍVEL NO SITE DO ZAVD \n(http://zavd.example)\n\n"
              "Versão : 04.60\nCorreção do relatório\nNova importação\n");

    for (const char* none : {"zavdtsversaoinfo2012020450\nx\n", "zavdtsversaoinfo2012010460\nx\n", "texto\n", ""})
        EXPECT_FALSE(newerVersionsText(none, "201202", 450)) << none;
    EXPECT_THROW(newerVersionsText("zavdtsversaoinfo201202ABCD\n", "201202", 450), zav::Error);
    // A file that cannot be read gives no notice rather than an error.
    EXPECT_FALSE(checaversaoinfo("/nonexistent/zavdtsinfo.txt", "site", "201202", 450));
}

} // namespace
