#pragma once
// The status lines of long commands (the import memo, the REDUZIDA log, the release steps),
// each on its own line of standard output as soon as it is made.
#include "line_sink.hpp"

#include <iostream>
#include <string>

namespace zav::cli {

class StdoutLines : public LineSink {
public:
    void line(const std::string& text) override { std::cout << text << '\n' << std::flush; }
};

} // namespace zav::cli
