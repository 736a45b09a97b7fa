// The grids' type-ahead buffer, driven by a hand-set clock.
#include "reports/framework/filter_model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace zav::reports;
using namespace std::chrono_literals;

// One key press of a case: the character, its time as an offset from the start of the case, and
// whether the grid had the focus when it was pressed.
struct Key {
    char32_t key;
    std::chrono::milliseconds at; // time of the key press
    bool focused = true;
};

// Each case gets a fresh search, then checks both the buffer left behind and what the last key()
// returned. So key() must hand back the whole buffer after every case's final key, or nothing when
// the buffer ends empty.
TEST(TypeAhead, BufferRules) {
    const struct {
        const char* name;
        std::vector<Key> keys;
        std::string buffer;
    } cases[] = {
        {"quick keys build a search",
         {{'s', 0ms}, {'a', 200ms}, {'o', 400ms}, {' ', 600ms}, {'p', 800ms}},
         "SAO P"},
        {"a pause of more than 3 s starts again", {{'s', 0ms}, {'a', 200ms}, {'p', 3201ms}}, "P"},
        {"exactly 3 s still continues", {{'s', 0ms}, {'a', 3000ms}}, "SA"},
        {"blanks before a space collapse", {{'s', 0ms}, {' ', 100ms}, {' ', 200ms}, {'x', 300ms}}, "S X"},
        {"leading space dropped", {{' ', 0ms}, {'b', 100ms}}, "B"},
        {"another key empties", {{'s', 0ms}, {'1', 100ms}}, ""},
        {"another key, then letters", {{'s', 0ms}, {'1', 100ms}, {'t', 200ms}}, "T"},
        {"key with another control focused empties", {{'s', 0ms}, {'a', 100ms, false}}, ""},
        {"accented letters are upper-cased", {{U'é', 0ms}, {U'v', 100ms}}, "ÉV"},
    };
    for (const auto& c : cases) {
        // The clock lambda reads now by reference. Moving now before each key therefore moves the
        // clock the search sees, with every offset counted from the same start.
        auto now = std::chrono::steady_clock::time_point{} + 1h;
        const auto start = now;
        TypeAheadSearch search([&] { return now; });
        std::optional<std::string> last;
        for (const auto& k : c.keys) {
            now = start + k.at;
            last = search.key(k.key, k.focused);
        }
        EXPECT_EQ(search.buffer(), c.buffer) << c.name;
        // value_or("") lets a key() that returned no value count as an empty buffer.
        EXPECT_EQ(last.value_or(""), c.buffer) << c.name;
    }
}

TEST(TypeAhead, FoldingForComparison) {
    EXPECT_EQ(foldForSearch("São Paulo"), "SAO PAULO");
    EXPECT_EQ(foldForSearch("Álvares Florence"), "ALVARES FLORENCE");
    EXPECT_EQ(foldForSearch("* (todos)"), "* (TODOS)");
    EXPECT_EQ(foldForSearch("açaí"), "ACAI");
}

} // namespace
