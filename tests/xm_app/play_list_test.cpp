// The order quillfen-xm play takes a list of songs in: moves on and back,
// rounds of --loop, shuffles, and songs skipped because they cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "play_list.h"

namespace {
// Plays the list as the moves say ('n' next, 'p' previous, 'x' the song
// at this place is skipped and play moves on in the last direction);
// returns the songs (by index) it stood on, "end" once a move finds none.
std::string walk(PlayList list, const std::string& moves) {
    std::string seen = std::to_string(list.song());
    bool forward = true;
    for (char move : moves) {
        bool more = true;
        if (move == 'x') {
            list.mark_skipped();
            more = forward ? list.next() : list.previous();
        } else {
            forward = move == 'n';
            more = forward ? list.next() : list.previous();
        }
        if (!more) return seen + " end";
        seen += " " + std::to_string(list.song());
    }
    return seen;
}

TEST(PlayList, MovesGoThroughTheListAsAPersonExpects) {
    struct Case {
        const char* what;
        size_t count;
        bool loop;
        const char* moves;
        const char* seen;
    };
    const Case cases[] = {
        {"one song plays once", 1, false, "n", "0 end"},
        {"in the order given, then over", 3, false, "nnn", "0 1 2 end"},
        {"back from the first starts it again", 3, false, "pnp", "0 0 1 0"},
        {"back and on again", 4, false, "nnpn", "0 1 2 1 2"},
        {"--loop goes round", 3, true, "nnnn", "0 1 2 0 1"},
        {"--loop goes round backwards", 3, true, "pp", "0 2 1"},
        {"one song with --loop plays again", 1, true, "nn", "0 0 0"},
        {"a song that fails is passed on the way on", 3, false, "xn", "0 1 2"},
        {"and on the way back", 4, false, "nnnpx", "0 1 2 3 2 1"},
        {"and next time round", 3, true, "nxnn", "0 1 2 0 2"},
        {"back past a failed first goes on", 3, false, "nxpx", "0 1 2 0 2"},
        {"failing to the end is over", 3, false, "xxx", "0 1 2 end"},
        {"every song failing ends even with --loop", 3, true, "xxx", "0 1 2 end"},
        {"a lone good song with --loop plays on", 3, true, "xnxn", "0 1 2 1 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walk(PlayList(c.count, false, c.loop, 1), c.moves), c.seen) << c.what;
    }
}

TEST(PlayList, PlacesCountInThePlayingOrder) {
    PlayList list(5, true, false, 3);
    std::vector<size_t> order{list.song()};
    EXPECT_EQ(list.place(), 0u);
    while (list.next()) {
        EXPECT_EQ(list.place(), order.size());
        order.push_back(list.song());
    }
    EXPECT_EQ(order.size(), 5u);
    EXPECT_EQ(list.size(), 5u);
}

TEST(PlayList, AShufflePlaysEverySongOnceInAnOrderOfItsOwn) {
    std::set<std::vector<size_t>> orders;
    for (uint32_t seed = 0; seed < 20; ++seed) {
        PlayList list(8, true, false, seed);
        std::vector<size_t> order{list.song()};
        while (list.next()) order.push_back(list.song());
        std::vector<size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "seed " << seed;
        orders.insert(order);
    }
    // 8! orders: twenty seeds giving fewer than ten would not be a shuffle.
    EXPECT_GE(orders.size(), 10u);
    // Without --shuffle, the order given.
    PlayList plain(8, false, false, 5);
    std::vector<size_t> order{plain.song()};
    while (plain.next()) order.push_back(plain.song());
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}
}  // namespace
