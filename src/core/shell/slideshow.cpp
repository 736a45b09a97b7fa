/*
 * Steps through pictures 1 to 5 in turn while picture 0 stays shown, and answers which picture
 * lies on top in the stacking order.
 */
#include "shell/slideshow.hpp"

namespace zav::shell {

void Slideshow::tick() {
    // From 0, the first tick gives 1. Picture 1 lies below picture 0, so topmost() stays 0 until
    // the second tick shows 2.
    indice_ = indice_ % 5 + 1;
    visible_[indice_ == 1 ? 5 : indice_ - 1] = false;
    visible_[indice_] = true;
    visible_[0] = true;  // BGZAVD_0 is never hidden
}

int Slideshow::topmost() const {
    for (auto it = kStacking.rbegin(); it != kStacking.rend(); ++it)
        if (visible_[*it]) return *it;
    return 0;
}

} // namespace zav::shell
