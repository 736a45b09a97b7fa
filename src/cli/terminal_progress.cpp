#include "terminal_progress.hpp"

#include "interrupt.hpp"
#include "shell/format.hpp"
#include "util/text.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace zav::cli {

namespace {

// "\r" returns to the start of the line; ESC [ K clears what an earlier, longer text left.
constexpr const char* kRewrite = "\r";
constexpr const char* kClearToEnd = "\x1b[K";

std::string perSecond(double rows) { return shell::fmt::integer(std::llround(rows)) + " linhas/s"; }

} // namespace

TerminalProgress::Output TerminalProgress::outputFor(bool quiet) {
    if (quiet) return Output::Nothing;
    return ::isatty(STDERR_FILENO) ? Output::Terminal : Output::Lines;
}

TerminalProgress::TerminalProgress(Output output, std::ostream& out, bool lines, std::chrono::milliseconds showAfter)
    : output_(output), lines_(lines), showAfter_(showAfter), out_(out) {
    if (output_ == Output::Terminal) {
        winsize ws{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0) width_ = ws.ws_col;
    }
}

TerminalProgress::~TerminalProgress() { endLine(); }

void TerminalProgress::endLine() {
    // Work that ended by an exception leaves its line as it was, ended.
    if (shown_) out_ << '\n' << std::flush;
    shown_ = false;
}

void TerminalProgress::clearLine() {
    if (shown_) out_ << kRewrite << kClearToEnd << std::flush;
    shown_ = false;
}

void TerminalProgress::start(const std::string& stage, std::int64_t total) {
    // A stage still open ends where the next one starts.
    if (open_) finish();
    endLine();
    stage_ = stage;
    total_ = total;
    done_ = 0;
    pages_ = -1;
    open_ = true;
    shown_ = false;
    started_ = drawn_ = Clock::now();
    if (output_ == Output::Lines && lines_) out_ << stage << " ...\n" << std::flush;
    if (output_ == Output::Terminal && showAfter_.count() == 0) draw(false);
}

void TerminalProgress::advance(std::int64_t items) {
    done_ += items;
    redrawIfDue();
}

void TerminalProgress::pages(std::int64_t prepared) {
    pages_ = prepared;
    redrawIfDue();
}

void TerminalProgress::redrawIfDue() {
    if (output_ != Output::Terminal || !open_) return;
    const auto now = Clock::now();
    if (!shown_ && now - started_ < showAfter_) return;
    if (shown_ && now - drawn_ < kRedraw) return;
    draw(false);
}

void TerminalProgress::finish() {
    if (!open_) return;
    open_ = false;
    switch (output_) {
    case Output::Nothing: break;
    case Output::Lines:
        if (lines_) out_ << stage_ << ": " << done_ << " linhas\n" << std::flush;
        break;
    case Output::Terminal:
        // A stage shown while it ran keeps its line, with the final figures.
        if (shown_ || showAfter_.count() == 0 || Clock::now() - started_ >= showAfter_) {
            draw(true);
            out_ << '\n' << std::flush;
        }
        shown_ = false;
        break;
    }
}

bool TerminalProgress::cancelled() { return interruptRequested(); }

std::string TerminalProgress::text(bool final) const {
    // "Gerando o Relatório ..." as a stage name: the figures follow the words.
    std::string t = stage_;
    while (!t.empty() && (t.back() == '.' || t.back() == ' ')) t.pop_back();
    t += ": " + shell::fmt::integer(done_);
    if (total_ > 0) {
        t += " de " + shell::fmt::integer(total_) + " linhas (" +
             std::to_string(static_cast<int>(std::min<std::int64_t>(done_, total_) * 100 / total_)) + " %)";
    } else {
        t += " linhas";
    }
    if (pages_ >= 0) t += ", " + shell::fmt::integer(pages_) + (pages_ == 1 ? " página" : " páginas");
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    if (final) {
        t += " em " + shell::fmt::number(seconds, 1) + " s";
        if (seconds > 0 && done_ > 0) t += " (" + perSecond(static_cast<double>(done_) / seconds) + ")";
    } else if (seconds >= 0.2) {
        t += ", " + perSecond(static_cast<double>(done_) / seconds);
    }
    return t;
}

void TerminalProgress::draw(bool final) {
    std::string t = text(final);
    // A line longer than the terminal would wrap, and "\r" would return to its last row only.
    if (width_ > 1 && util::characters(t) >= static_cast<std::size_t>(width_))
        t = util::firstCharacters(t, static_cast<std::size_t>(width_ - 1));
    out_ << kRewrite << t << kClearToEnd << std::flush;
    shown_ = true;
    drawn_ = Clock::now();
}

} // namespace zav::cli
