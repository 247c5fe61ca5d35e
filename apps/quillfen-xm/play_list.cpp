#include "play_list.h"

#include <numeric>
#include <random>

PlayList::PlayList(size_t count, bool shuffle, bool loop, uint32_t seed)
    : order_(count), skipped_(count, false), loop_(loop) {
    std::iota(order_.begin(), order_.end(), size_t{0});
    // Shuffled once: each round of --loop plays the same order, so p
    // always leads back through the songs just heard.
    if (shuffle) {
        std::mt19937 random(seed);
        for (size_t i = count; i > 1; --i) {
            const size_t j = std::uniform_int_distribution<size_t>(0, i - 1)(random);
            std::swap(order_[i - 1], order_[j]);
        }
    }
}

bool PlayList::step(int direction) {
    const size_t n = order_.size();
    // With --loop the search goes round to the song it started from, so a
    // list whose one good song is playing plays it again.
    const size_t reach = loop_ ? n : (direction > 0 ? n - 1 - place_ : place_);
    for (size_t k = 1; k <= reach; ++k) {
        const size_t at = direction > 0 ? (place_ + k) % n : (place_ + n - k % n) % n;
        if (!skipped_[at]) {
            place_ = at;
            return true;
        }
    }
    return false;
}

bool PlayList::next() { return !order_.empty() && step(1); }

bool PlayList::previous() {
    if (order_.empty()) return false;
    if (step(-1)) return true;
    return !skipped_[place_] || step(1);
}
