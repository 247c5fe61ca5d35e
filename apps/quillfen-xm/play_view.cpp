/*
 * Turns a player snapshot into one string of terminal control sequences. play_view_capture copies
 * the position, the channel states and every row of the playing pattern into a PlayViewFrame while
 * the caller holds the sound thread off. play_view_draw then works only from that frame. It stacks
 * four header lines, a window of pattern rows centred on the current row, and the footer lines,
 * each cut to the terminal width. The note, volume, effect and ProTracker cell formatters are
 * shared by the XM and MOD layouts.
 */
#include "play_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Note 3, space, instrument 2, space, volume 2, space, effect 3: 13 characters per cell.
constexpr int kCellWidth = 13;  // "C-4 01 40 A0F"
constexpr int kRowNumberWidth = 4;
constexpr int kHeaderLines = 4;  // title, position, channel names, meters
constexpr int kFooterLines = 2;  // channels not shown, keys
// The meter's scale runs linearly in decibels from here (empty) to 0 dB (full).
constexpr double kMeterFloorDb = -36.0;

std::string hex2(int value) {
    char text[4];
    // Masking to 0xFF keeps the text to two digits, so it fits in text[4].
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Effects 0-9 show as digits and 10-35 as letters; for example, 15 gives 'F'.
char effect_symbol(uint8_t effect) {
    if (effect < 10) return static_cast<char>('0' + effect);
    if (effect < 36) return static_cast<char>('A' + effect - 10);
    return '?';
}

std::string clock(double seconds) {
    char text[32];
    const auto whole = static_cast<long>(seconds);
    // For example, 75.34 s gives whole 75, which prints as "1:15.3": 75/60 = 1, 75%60 = 15, and
    // 753%10 = 3.
    std::snprintf(text, sizeof text, "%ld:%02ld.%d", whole / 60, whole % 60, static_cast<int>(seconds * 10) % 10);
    return text;
}

std::string fit(std::string line, int columns) {
    // Clamping to 0 turns a negative width into an empty line instead of a huge resize.
    if (static_cast<int>(line.size()) > columns) line.resize(static_cast<size_t>(std::max(columns, 0)));
    return line;
}

std::string cell_text(const qfxm_cell& c) {
    std::string text = play_view_note(c.note) + ' ';
    text += c.instrument ? hex2(c.instrument) : "..";
    text += ' ' + play_view_volume(c.volume) + ' ' + play_view_effect(c.effect, c.param);
    return text;
}

// A bar on a decibel scale: -36 dB and below empty, full scale full.
std::string meter(float level, int width) {
    const double db = level > 0 ? 20.0 * std::log10(level) : kMeterFloorDb;
    // For example, level 0.5 gives about -6.02 dB, and (−6.02+36)/36×13 ≈ 10.8 rounds to 11 of 13
    // filled. Levels at 0 or below sit at the floor and fill nothing, and levels above 1 clamp to
    // the full width.
    const int filled = std::clamp(static_cast<int>(std::lround((db - kMeterFloorDb) / -kMeterFloorDb * width)), 0, width);
    return std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.');
}

int visible_channels(const PlayViewFrame& f) {
    // Each channel takes a cell plus a separator, so 80 columns show (80−4)/14 = 5 channels. At
    // least one is always shown.
    const int fit_count = std::max(1, (f.columns - kRowNumberWidth) / (kCellWidth + 1));
    return std::min(f.info.channels, fit_count);
}

std::string status_line(const PlayViewFrame& f) {
    const qfxm_position& p = f.position;
    char text[256];
    std::snprintf(text, sizeof text, "order %3d/%d  pattern %3d  row %3d/%d  speed %2d  tempo %3d  time %s / %s%s",
                  p.order, f.info.orders, p.pattern, p.row, f.rows, p.speed, p.tempo,
                  clock(static_cast<double>(p.frames) / f.info.rate).c_str(), clock(f.info.seconds).c_str(),
                  f.paused ? "  (paused)" : "");
    return text;
}

std::string channel_names(const PlayViewFrame& f, int shown) {
    std::string line(kRowNumberWidth, ' ');
    for (int c = 0; c < shown; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "%-*s", kCellWidth, ((f.muted >> c & 1u) ? "ch " + std::to_string(c + 1) + " muted" : "ch " + std::to_string(c + 1)).c_str());
        line += name;
        line += ' ';
    }
    return line;
}

std::string meters(const PlayViewFrame& f, int shown) {
    std::string line(kRowNumberWidth, ' ');
    for (int c = 0; c < shown; ++c) {
        // channels may hold fewer entries than info.channels when the player reported fewer, and
        // those meters show empty.
        const float level = c < static_cast<int>(f.channels.size()) ? f.channels[static_cast<size_t>(c)].level : 0.0f;
        line += meter(level, kCellWidth) + ' ';
    }
    return line;
}

std::string pattern_row(const PlayViewFrame& f, int row, int shown) {
    // Centring the window near a pattern's start or end asks for rows outside it, and those lines
    // stay empty.
    if (row < 0 || row >= f.rows) return "";
    char number[16];
    std::snprintf(number, sizeof number, "%3d|", row);
    std::string line = number;
    for (int c = 0; c < shown; ++c) {
        // Cells are stored row by row, with info.channels cells per row.
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(f.info.channels) + static_cast<size_t>(c);
        std::string text = std::string(kCellWidth, ' ');
        if (at < f.cells.size()) text = f.protracker ? play_view_protracker_cell(f.cells[at]) : cell_text(f.cells[at]);
        // Padding or cutting to exactly kCellWidth keeps the '|' separators aligned in both
        // layouts.
        text.resize(kCellWidth, ' ');
        line += text + '|';
    }
    return line;
}

std::string hidden_summary(const PlayViewFrame& f, int shown) {
    const int hidden = f.info.channels - shown;
    if (hidden <= 0) return "";
    int sounding = 0;
    // Only hidden channels the player actually reported are counted as sounding.
    for (size_t c = static_cast<size_t>(shown); c < f.channels.size(); ++c) sounding += f.channels[c].active;
    return "+" + std::to_string(hidden) + " more channels not shown (" + std::to_string(sounding) +
           " sounding; widen the terminal to see them)";
}
}  // namespace

std::string play_view_note(uint8_t note) {
    static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    // Notes 1-96 span octaves 0-7. For example, note 49 gives (48)%12 = 0 for "C-" and 48/12 = 4,
    // so "C-4".
    if (note == 97) return "===";
    if (note < 1 || note > 96) return "---";
    return kNames[(note - 1) % 12] + std::to_string((note - 1) / 12);
}

std::string play_view_volume(uint8_t volume) {
    static constexpr char kEffects[16] = {0, 0, 0, 0, 0, 0, '-', '+', 'D', 'U', 'S', 'V', 'P', 'L', 'R', 'M'};
    // Bytes 0x10-0x50 are volumes 0-0x40 shown in hex, so 0x50 gives "40". Other bytes take their
    // high nibble's symbol and their low nibble's digit, so 0x73 gives "+3". Nibbles without a
    // symbol give "..".
    if (volume >= 0x10 && volume <= 0x50) return hex2(volume - 0x10);
    const char symbol = kEffects[volume >> 4];
    if (!symbol) return "..";
    return std::string(1, symbol) + "0123456789ABCDEF"[volume & 15];
}

std::string play_view_effect(uint8_t effect, uint8_t param) {
    // Effect 0 with a nonzero parameter still shows, for example as "037".
    if (effect == 0 && param == 0) return "...";
    return effect_symbol(effect) + hex2(param);
}

std::string play_view_protracker_cell(const qfxm_cell& c) {
    static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    // ProTracker's octaves start two below the XM numbering's.
    std::string text = c.note >= 25 && c.note <= 96 ? kNames[(c.note - 1) % 12] + std::to_string((c.note - 1) / 12 - 2) : "---";
    text += ' ';
    text += c.instrument ? hex2(c.instrument) : "00";
    text += ' ';
    // Only the low nibble of the effect is shown, as a single hex digit.
    text += "0123456789ABCDEF"[c.effect & 15];
    return text + hex2(c.param);
}

void play_view_capture(const qfxm_player* player, PlayViewFrame* f) {
    // A format name beginning with "MOD" selects the ProTracker cell layout.
    f->protracker = std::string(qfxm_format_name(player)).rfind("MOD", 0) == 0;
    qfxm_get_position(player, &f->position);
    // The vector is sized to info.channels for the call, then shrunk to the count actually
    // returned; a negative count becomes empty.
    f->channels.resize(static_cast<size_t>(std::max(f->info.channels, 0)));
    const int got = qfxm_get_channels(player, f->channels.data(), static_cast<int>(f->channels.size()), sizeof(qfxm_channel));
    f->channels.resize(static_cast<size_t>(std::max(got, 0)));
    f->rows = std::max(qfxm_pattern_rows(player, f->position.pattern), 0);
    const auto width = static_cast<size_t>(std::max(f->info.channels, 0));
    // The cells are zero-filled first, so any cell a row read leaves untouched shows as empty.
    f->cells.assign(static_cast<size_t>(f->rows) * width, qfxm_cell{});
    for (int r = 0; r < f->rows; ++r) {
        qfxm_get_row(player, f->position.pattern, r, f->cells.data() + static_cast<size_t>(r) * width,
                     static_cast<int>(width));
    }
}

std::string play_view_draw(const PlayViewFrame& f) {
    const int shown = visible_channels(f);
    std::vector<std::string> lines;
    // The place in the list first, where a narrow terminal does not cut it off.
    const std::string place = f.songs > 1 ? std::to_string(f.song) + "/" + std::to_string(f.songs) + "  " : "";
    lines.push_back("quillfen-xm  " + place + f.title);
    lines.push_back(status_line(f));
    lines.push_back(channel_names(f, shown));
    lines.push_back(meters(f, shown));
    const int notice_lines = f.notice.empty() ? 0 : 1;
    // For example, 24 lines with no notice leave 24−4−2 = 18 rows, the first at row−9. At least
    // one row is kept even on a very short terminal.
    const int row_lines = std::max(1, f.lines - kHeaderLines - kFooterLines - notice_lines);
    const int first = f.position.row - row_lines / 2;
    // This is the index of the current row: after the header lines, offset by the same row_lines/2
    // that first was moved back by.
    const size_t highlighted = lines.size() + static_cast<size_t>(row_lines / 2);
    for (int i = 0; i < row_lines; ++i) lines.push_back(pattern_row(f, first + i, shown));
    lines.push_back(hidden_summary(f, shown));
    if (notice_lines) lines.push_back(f.notice);
    lines.push_back(std::string("space pause  left/right order  up/down or ,/. 10 s  1-9 0 mute  ") +
                    (f.songs > 1 ? "n/p song  " : "") + "q quit");

    std::string screen = "\x1b[H";
    // Lines past the terminal's height are dropped, so on short terminals the footer lines are the
    // first to go.
    for (size_t i = 0; i < lines.size() && static_cast<int>(i) < f.lines; ++i) {
        const std::string text = fit(lines[i], f.columns);
        if (i == highlighted) {
            // The current row is drawn in reverse video and padded to the full width, so the bar
            // spans the line. Other lines are erased to their end instead.
            screen += "\x1b[7m" + text + std::string(static_cast<size_t>(std::max(0, f.columns - static_cast<int>(text.size()))), ' ') + "\x1b[0m";
        } else {
            screen += text + "\x1b[K";
        }
        // No line break follows the last line drawn, so the terminal never scrolls.
        if (i + 1 < lines.size() && static_cast<int>(i) + 1 < f.lines) screen += "\r\n";
    }
    return screen + "\x1b[J";
}

// Switches to the alternate screen, hides the cursor, homes it and clears. Leaving shows the
// cursor and restores the main screen.
const char* play_view_enter() { return "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J"; }
const char* play_view_leave() { return "\x1b[?25h\x1b[?1049l"; }
