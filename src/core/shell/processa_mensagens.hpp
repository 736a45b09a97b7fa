#pragma once
#include <chrono>
#include <functional>

namespace zav::shell {

// The throttled point where long loops let the user interface breathe: called once per
// processed row, it runs the pump (publish progress, let the window repaint) only when more
// than five seconds have passed since it last did. The clock is injectable for tests.
class ProcessaMensagens {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kInterval{5};

    explicit ProcessaMensagens(std::function<void()> pump = {}, Clock clock = {});

    // Runs the pump when the interval has passed; answers whether it ran.
    bool operator()();
    // Records the present time as the last pump (done at each log-on).
    void reset();
    void setPump(std::function<void()> pump) { pump_ = std::move(pump); }

private:
    std::function<void()> pump_;
    Clock clock_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace zav::shell
