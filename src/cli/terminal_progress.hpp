#pragma once
// Progress of long commands on standard error, for the person who started them.
//
// On a terminal each stage has one line, rewritten in place at least once a second while its
// rows come: the rows done of the rows to do, the percentage and the rate, and the pages a
// report has prepared. When the stage ends its line stays with the final figures. A stage that
// ends before `showAfter` (reports: a few seconds) leaves nothing behind.
// Without a terminal (a log file, a pipe) nothing is rewritten: where the command asks for
// them, a line when a stage starts, "STAGE ...", and one when it ends, "STAGE: N linhas".
// With --quiet, nothing at all.
#include "progress.hpp"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace zav::cli {

class TerminalProgress : public Progress {
public:
    enum class Output { Nothing, Lines, Terminal };
    // Nothing with --quiet, Terminal when standard error is a terminal, else Lines.
    static Output outputFor(bool quiet);

    // `lines`: without a terminal, the lines "STAGE ..." and "STAGE: N linhas" of each stage.
    // `showAfter`: on a terminal, a stage is shown only once it has lasted this long.
    // cancelled() answers the command's interruption (Ctrl+C, SIGTERM).
    TerminalProgress(Output output, std::ostream& out, bool lines = true,
                     std::chrono::milliseconds showAfter = std::chrono::milliseconds{0});
    ~TerminalProgress() override;

    void start(const std::string& stage, std::int64_t total) override;
    void advance(std::int64_t items) override;
    void pages(std::int64_t prepared) override;
    void finish() override;
    bool cancelled() override;
    // Ends the line of a stage left open by a failure, so the message that follows has a line
    // of its own.
    void endLine();
    // Takes the line of the stage in hand off the terminal, so a line of standard output can
    // take its place; it is drawn again at the next step.
    void clearLine();

    // Time between two redraws of the line on a terminal.
    static constexpr std::chrono::milliseconds kRedraw{500};

private:
    using Clock = std::chrono::steady_clock;
    void redrawIfDue();
    void draw(bool final);
    std::string text(bool final) const;

    Output output_;
    bool lines_;
    std::chrono::milliseconds showAfter_;
    std::ostream& out_;
    std::string stage_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    std::int64_t pages_ = -1;  // none told
    bool open_ = false;        // a stage was started and not finished
    bool shown_ = false;       // its line is on the terminal
    Clock::time_point started_;
    Clock::time_point drawn_;
    int width_ = 0;            // the terminal's columns (0: unknown)
};

} // namespace zav::cli
