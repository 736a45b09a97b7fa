#pragma once
#include <cstdint>
#include <string>

namespace zav {

// Progress of long work (an import, a report, an export), reported stage by stage. The caller
// starts a stage with its total (0 when the total is not known in advance), advances it as items
// are done and finishes it. cancelled() is asked between items; when it answers true the work
// stops at the next safe point and undoes what it can.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void start(const std::string& stage, std::int64_t total) = 0;
    virtual void advance(std::int64_t items = 1) = 0;
    virtual void finish() = 0;
    virtual bool cancelled() { return false; }
    // A report's stage also tells the pages prepared so far, each time their number grows.
    virtual void pages(std::int64_t prepared) { (void)prepared; }
};

// Reports nothing and is never cancelled.
class NullProgress : public Progress {
public:
    void start(const std::string&, std::int64_t) override {}
    void advance(std::int64_t) override {}
    void finish() override {}
};

} // namespace zav
