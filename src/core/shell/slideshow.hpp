#pragma once
// The background slideshow of the main window: six stretched pictures stacked from bottom to
// top as BGZAVD_1, BGZAVD_0, BGZAVD_5, BGZAVD_4, BGZAVD_3, BGZAVD_2. Only BGZAVD_0 is visible at
// start; every tick shows the next of pictures 1 to 5 and hides the one before it.
#include <array>

namespace zav::shell {

class Slideshow {
public:
    static constexpr int kPictures = 6;
    static constexpr int kIntervalMs = 5000;
    // Bottom to top.
    static constexpr std::array<int, kPictures> kStacking = {1, 0, 5, 4, 3, 2};

    // IndiceMapa := IndiceMapa mod 5 + 1; hide BGZAVD_(n-1) (BGZAVD_5 when n is 1), show BGZAVD_n.
    void tick();
    int indiceMapa() const { return indice_; }
    bool visible(int picture) const { return visible_.at(picture); }
    // The picture the user sees: the highest visible one in the stacking order.
    int topmost() const;

private:
    int indice_ = 0;
    std::array<bool, kPictures> visible_ = {true, false, false, false, false, false};
};

} // namespace zav::shell
