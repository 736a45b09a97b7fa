#pragma once
// The status lines of long commands (the import memo, the REDUZIDA log, the release steps),
// each on its own line of standard output as soon as it is made. A line that repeats a name
// given on the command line shows its control characters as escapes, never raw.
#include "line_sink.hpp"
#include "util/utf8.hpp"

#include <functional>
#include <iostream>
#include <string>

namespace zav::cli {

class StdoutLines : public LineSink {
public:
    // Called before each line: a progress line on the same terminal makes room for it.
    std::function<void()> beforeLine;

    void line(const std::string& text) override {
        if (beforeLine) beforeLine();
        for (std::size_t at = 0;;) {
            const auto end = text.find('\n', at);
            std::cout << util::visibleText(std::string_view(text).substr(at, end == std::string::npos ? end : end - at)) << '\n';
            if (end == std::string::npos) break;
            at = end + 1;
        }
        std::cout << std::flush;
    }
};

} // namespace zav::cli
