// make_song OUT.xm: composes the presentation's song, "Quillfen Lights", an
// electro tune in A minor at 125 BPM, and writes it as an XM image.
//
// Form (orders): intro, intro with beat, main A, main B, variation A,
// variation B, main A, main B, break (slower, with a pattern loop), build-up
// (snare roll, riser), main A, main B; then it goes on at main A.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "song_instruments.h"

namespace {
constexpr int kChannels = 10;
enum Track { kKickTrack, kSnareTrack, kHatTrack, kBassTrack, kPad1, kPad2, kPad3, kArpTrack, kLeadTrack, kFxTrack };
constexpr uint8_t kKeyOff = 97;

// "C-4", "G#3": XM note numbers, C-0 = 1.
uint8_t note(const std::string& name) {
    static const char* kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int i = 0; i < 12; ++i) {
        if (name.compare(0, 2, kNames[i]) == 0) return static_cast<uint8_t>(12 * (name[2] - '0') + i + 1);
    }
    std::fprintf(stderr, "make_song: bad note %s\n", name.c_str());
    std::abort();
}

struct Chord {
    const char* root;  // arpeggio and bass root
    bool minor;
    const char* voicing[3];  // pad notes
};

const Chord kAm{"A-", true, {"A-3", "C-4", "E-4"}};
const Chord kF{"F-", false, {"F-3", "A-3", "C-4"}};
const Chord kC{"C-", false, {"G-3", "C-4", "E-4"}};
const Chord kG{"G-", false, {"G-3", "B-3", "D-4"}};
const Chord kDm{"D-", true, {"F-3", "A-3", "D-4"}};
const Chord kE{"E-", false, {"E-3", "G#3", "B-3"}};
const Chord kEm{"E-", true, {"E-3", "G-3", "B-3"}};

class PatternBuilder {
public:
    PatternBuilder() : pattern_{64, {}, xmw::Coding::packed} { pattern_.at(63, kChannels - 1, kChannels); }
    xmw::Cell& at(int row, int track) { return pattern_.at(row, track, kChannels); }
    void note_on(int row, int track, uint8_t n, uint8_t instrument, uint8_t volume = 0) {
        xmw::Cell& c = at(row, track);
        c.note = n;
        c.instrument = instrument;
        c.volume = volume;
    }
    void effect(int row, int track, uint8_t effect, uint8_t param) {
        at(row, track).effect = effect;
        at(row, track).param = param;
    }
    // A melody as "E-5:4 A-5:2 ...:2 ^:4": a note or rest ("..."), or a
    // key-off ("^"), and its length in rows.
    void melody(int track, uint8_t instrument, int start, const std::string& text, uint8_t volume) {
        std::istringstream in(text);
        std::string token;
        int row = start;
        while (in >> token) {
            const size_t colon = token.find(':');
            const std::string what = token.substr(0, colon);
            const int length = std::stoi(token.substr(colon + 1));
            if (what == "^") {
                at(row, track).note = kKeyOff;
            } else if (what != "...") {
                note_on(row, track, note(what), instrument, volume);
            }
            row += length;
        }
    }
    xmw::Pattern build() const { return pattern_; }

private:
    xmw::Pattern pattern_;
};

std::string octave(const char* root, int number) { return std::string(root) + static_cast<char>('0' + number); }

void pads(PatternBuilder& p, const Chord chords[4], uint8_t volume) {
    for (int bar = 0; bar < 4; ++bar) {
        for (int voice = 0; voice < 3; ++voice) {
            p.note_on(bar * 16, kPad1 + voice, note(chords[bar].voicing[voice]), kPad, volume);
            p.at(bar * 16 + 15, kPad1 + voice).note = kKeyOff;
        }
    }
}

// Arpeggio on the chord, struck every four rows, with the effect on every row.
void arpeggio(PatternBuilder& p, const Chord chords[4], int from_row, uint8_t volume) {
    for (int row = from_row; row < 64; ++row) {
        const Chord& chord = chords[row / 16];
        if (row % 4 == 0) p.note_on(row, kArpTrack, note(octave(chord.root, 5)), kArp, volume);
        p.effect(row, kArpTrack, 0x0, chord.minor ? 0x37 : 0x47);
    }
}

void bass(PatternBuilder& p, const Chord chords[4], bool slides) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = chords[bar];
        for (int step = 0; step < 8; ++step) {
            const int row = bar * 16 + step * 2;
            const int oct = (step % 4 == 2) ? 3 : 2;
            p.note_on(row, kBassTrack, note(octave(chord.root, oct)), kBass, step % 2 ? 0x34 : 0x40);
        }
        // A glide into the next bar's root on the last eighth.
        if (slides && bar < 3) {
            p.note_on(bar * 16 + 14, kBassTrack, note(octave(chords[bar + 1].root, 2)), 0, 0x40);
            p.effect(bar * 16 + 14, kBassTrack, 0x3, 0x20);
        }
    }
}

void beat(PatternBuilder& p, bool snare, bool busy_hats) {
    for (int row = 0; row < 64; row += 4) p.note_on(row, kKickTrack, note("C-5"), kKick, 0x50);
    for (int row = 0; row < 64; ++row) {
        if (snare && row % 16 == 4) p.note_on(row, kSnareTrack, note("C-5"), kSnare, 0x48);
        if (snare && row % 16 == 12) p.note_on(row, kSnareTrack, note("C-5"), kSnare, 0x50);
        if (row % 4 == 2) p.note_on(row, kHatTrack, note("C-6"), kHat, 0x30);
        if (busy_hats && row % 2 == 1) {
            p.note_on(row, kHatTrack, note("C-6"), kHat, 0x18);
            if (row % 8 == 7) p.effect(row, kHatTrack, 0xE, 0xC2);  // a short, cut hat
        }
    }
}

const Chord kMain[4] = {kAm, kF, kC, kG};
const Chord kVariationA[4] = {kDm, kAm, kE, kAm};
const Chord kVariationB[4] = {kF, kG, kEm, kAm};

const char* kMelodyA = "E-5:4 A-5:2 G-5:2 E-5:4 C-5:2 D-5:2 C-5:4 A-4:4 C-5:2 D-5:2 E-5:4 "
                       "G-5:6 E-5:2 C-5:4 E-5:4 D-5:8 B-4:4 D-5:4";
const char* kMelodyB = "A-5:2 G-5:2 E-5:4 A-5:2 G-5:2 E-5:2 D-5:2 C-5:6 D-5:2 E-5:8 "
                       "E-5:2 G-5:2 C-6:4 B-5:4 G-5:4 B-5:4 A-5:4 G-5:4 ^:4";

xmw::Pattern intro() {
    PatternBuilder p;
    // Fade in from quiet with the global volume.
    p.effect(0, kFxTrack, 0x10, 0x10);
    for (int row = 1; row < 12; ++row) p.effect(row, kFxTrack, 0x11, 0x10);
    pads(p, kMain, 0x30);
    arpeggio(p, kMain, 16, 0x18);
    for (int row = 32; row < 64; row += 4) p.note_on(row + 2, kHatTrack, note("C-6"), kHat, 0x20);
    return p.build();
}

xmw::Pattern intro_with_beat() {
    PatternBuilder p;
    pads(p, kMain, 0x30);
    arpeggio(p, kMain, 0, 0x20);
    bass(p, kMain, false);
    beat(p, false, false);
    p.note_on(0, kFxTrack, note("C-5"), kCrash, 0x30);
    return p.build();
}

xmw::Pattern main_part(bool second) {
    PatternBuilder p;
    pads(p, kMain, 0x28);
    arpeggio(p, kMain, 0, 0x1C);
    bass(p, kMain, true);
    beat(p, true, true);
    p.melody(kLeadTrack, kLead, 0, second ? kMelodyB : kMelodyA, 0x38);
    // Vibrato on the long notes, and a tone-portamento lift in the second half.
    p.effect(second ? 24 : 48, kLeadTrack, 0x4, 0x46);
    p.effect(second ? 26 : 50, kLeadTrack, 0x4, 0x00);
    if (second) p.effect(36, kLeadTrack, 0x3, 0x30);
    // An echo of the lead, three rows later, quieter, wandering across the stereo field.
    if (second) {
        p.melody(kFxTrack, kLead, 3, "A-5:2 G-5:2 E-5:4 A-5:2 G-5:2 E-5:2 D-5:2 C-5:6 D-5:2 E-5:8", 0x14);
        for (int row = 3; row < 32; ++row) {
            if (p.at(row, kFxTrack).note == 0) p.effect(row, kFxTrack, 0x19, row < 16 ? 0x40 : 0x04);
        }
    } else {
        p.note_on(0, kFxTrack, note("C-5"), kCrash, 0x28);
        p.effect(0, kFxTrack, 0x8, 0x60);
        p.effect(0, kFxTrack, 0xF, 0x7D);  // back to 125 BPM after the build-up
    }
    return p.build();
}

xmw::Pattern variation(bool second) {
    PatternBuilder p;
    const Chord* chords = second ? kVariationB : kVariationA;
    pads(p, chords, 0x2C);
    arpeggio(p, chords, 0, 0x1C);
    bass(p, chords, false);
    beat(p, true, second);
    if (!second) {
        // Long notes joined by tone portamento, vibrato, and a fade on the last.
        p.melody(kLeadTrack, kLead, 0, "F-5:8 A-5:8 E-5:8 C-5:8 B-4:4 D-5:4 G#5:8 A-5:16", 0x38);
        p.effect(8, kLeadTrack, 0x3, 0x18);
        p.effect(24, kLeadTrack, 0x3, 0x18);
        for (int row = 40; row < 48; ++row) p.effect(row, kLeadTrack, 0x4, 0x38);
        for (int row = 52; row < 64; ++row) p.effect(row, kLeadTrack, 0xA, 0x02);
        p.at(62, kLeadTrack).note = kKeyOff;
    } else {
        p.melody(kLeadTrack, kLead, 0, "A-5:4 C-6:4 A-5:4 F-5:4 B-5:4 D-6:4 B-5:4 G-5:4 G-5:4 B-5:4 E-6:8 E-6:16",
                 0x38);
        // The last note falls an octave with portamento down, and stops.
        for (int row = 52; row < 60; ++row) p.effect(row, kLeadTrack, 0x2, 0x08);
        p.effect(60, kLeadTrack, 0xE, 0xC3);
        // Grace notes: the arpeggio's strikes delayed on the off-beats.
        for (int row = 2; row < 64; row += 8) {
            p.note_on(row, kArpTrack, note(octave(chords[row / 16].root, 6)), kArp, 0x14);
            p.effect(row, kArpTrack, 0xE, 0xD3);
        }
    }
    return p.build();
}

xmw::Pattern break_part() {
    PatternBuilder p;
    p.effect(0, kFxTrack, 0xF, 0x08);  // slower rows for the break
    pads(p, kVariationA, 0x30);
    // Rows 32-47 play twice.
    p.effect(32, kFxTrack, 0xE, 0x60);
    p.effect(47, kFxTrack, 0xE, 0x61);
    for (int row = 0; row < 64; row += 6) {
        p.note_on(row, kArpTrack, note(octave(kVariationA[row / 16].root, 5)), kArp, 0x20);
        p.effect(row, kArpTrack, 0xE, 0xD2);  // late, softer strikes
    }
    p.melody(kLeadTrack, kLead, 16, "A-4:12 C-5:4 E-5:16 D-5:8 ^:8", 0x28);
    for (int row = 0; row < 64; row += 8) {
        p.note_on(row + 4, kHatTrack, note("C-6"), kHat, 0x20);
        p.effect(row + 4, kHatTrack, 0xE, 0xC1);
    }
    p.note_on(56, kKickTrack, note("C-5"), kKick, 0x40);
    p.note_on(60, kKickTrack, note("C-5"), kKick, 0x48);
    return p.build();
}

xmw::Pattern build_up() {
    PatternBuilder p;
    p.effect(0, kFxTrack, 0xF, 0x06);
    pads(p, kMain, 0x24);
    arpeggio(p, kMain, 0, 0x20);
    bass(p, kMain, false);
    for (int row = 0; row < 64; row += 4) p.note_on(row, kKickTrack, note("C-5"), kKick, 0x48);
    // A snare roll that gets denser and louder.
    p.note_on(32, kSnareTrack, note("C-5"), kSnare, 0x20);
    p.effect(32, kSnareTrack, 0x1B, 0x93);
    for (int row = 33; row < 48; ++row) p.effect(row, kSnareTrack, 0x1B, 0x00);
    for (int row = 48; row < 64; ++row) p.effect(row, kSnareTrack, 0x1B, 0x92);
    // A noise riser sliding up.
    p.note_on(32, kFxTrack, note("C-4"), kCrash, 0x18);
    for (int row = 33; row < 63; ++row) p.effect(row, kFxTrack, 0x1, 0x06);
    p.effect(48, kFxTrack, 0xF, 0x80);  // and a push in tempo
    for (int row = 48; row < 64; row += 2) p.at(row, kHatTrack).volume = 0;
    p.note_on(62, kLeadTrack, note("E-5"), kLead, 0x30);
    p.note_on(63, kLeadTrack, note("A-5"), 0, 0);
    p.effect(63, kLeadTrack, 0x3, 0x40);
    return p.build();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_song OUT.xm\n");
        return 2;
    }
    xmw::Song song;
    song.name = "Quillfen Lights";
    song.channels = kChannels;
    song.flags = 1;  // linear frequency table
    song.speed = 6;
    song.bpm = 125;
    song.patterns = {intro(), intro_with_beat(), main_part(false), main_part(true), variation(false),
                     variation(true), break_part(), build_up()};
    song.orders = {0, 1, 2, 3, 4, 5, 2, 3, 6, 7, 2, 3};
    song.restart = 2;
    song.instruments = song_instruments();
    song.trailer = "Quillfen Lights - composed for Quillfen by its generator.";
    const std::vector<uint8_t> image = xmw::write(song);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
