// The order quillfen-xm play takes its songs in, and the moves between
// them: on at a song's end or with n, back with p, round again with
// --loop, past the songs that would not load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class PlayList {
public:
    // count songs, in the order given or shuffled by seed.
    PlayList(size_t count, bool shuffle, bool loop, uint32_t seed);

    // The playing song's index among those given, and its place (from 0)
    // in the order they play in: what "2/5" shows, counted from 1.
    size_t song() const { return order_[place_]; }
    size_t place() const { return place_; }
    size_t size() const { return order_.size(); }

    // The song at this place cannot be played (it would not load, or has
    // nothing to play as asked): moves skip it from now on.
    void mark_skipped() { skipped_[place_] = true; }

    // On to the next song not skipped; false when there is none
    // (past the last without --loop, or every song is skipped): play is over.
    bool next();
    // Back to the one before not skipped. At the first without --loop there
    // is none: the same song again, or on when it is skipped.
    // False when no song is left to play.
    bool previous();

private:
    bool step(int direction);

    std::vector<size_t> order_;
    std::vector<bool> skipped_;  // by place
    size_t place_ = 0;
    bool loop_;
};
