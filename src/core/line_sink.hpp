#pragma once
#include <string>

namespace zav {

// Receives the status lines that long operations print (the release memo, the import memo).
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void line(const std::string& text) = 0;
};

// Drops every line.
class NullLineSink : public LineSink {
public:
    void line(const std::string&) override {}
};

} // namespace zav
