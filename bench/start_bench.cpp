// How soon sound comes: for each song, the load (reading the file and
// preparing the player) and the first second of sound through the
// library, timed apart in this process, and the whole of
// `quillfen-xm render SONG -o OUT.wav --seconds 1` as a new process (start,
// load, first second, exit). In milliseconds: the medians of several runs
// in the process, the fastest run of the command (on a machine shared with
// others a process start waits for a core now and then).
//
//     start_bench [--runs N] [--xm PATH] SONG.xm...
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quillfen/xm.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr unsigned kRate = 44100;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct InProcess {
    double load = 0, first_second = 0;
};

InProcess time_in_process(const char* song, int runs) {
    std::vector<double> loads, seconds;
    std::vector<int16_t> pcm(2 * kRate);
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        qfxm_player* player = qfxm_load_file(song, kRate, nullptr, 0);
        loads.push_back(ms_since(start));
        if (!player) return {-1, -1};
        const auto rendering = Clock::now();
        qfxm_render_s16(player, pcm.data(), kRate);
        seconds.push_back(ms_since(rendering));
        qfxm_free(player);
    }
    return {median(loads), median(seconds)};
}

double time_process(const std::string& xm, const char* song, int runs) {
    const std::string out = "/tmp/start_bench_" + std::to_string(getpid()) + ".wav";
    std::vector<std::string> words = {xm, "render", song, "-o", out, "--seconds", "1"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
        waitpid(pid, &status, 0);
        times.push_back(ms_since(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(out.c_str());
    return *std::min_element(times.begin(), times.end());
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string xm;
    std::vector<const char*> songs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--xm" && i + 1 < argc) {
            xm = argv[++i];
        } else {
            songs.push_back(argv[i]);
        }
    }
    if (songs.empty()) {
        std::fprintf(stderr, "usage: start_bench [--runs N] [--xm PATH] SONG.xm...\n");
        return 2;
    }
    std::printf("%-24s %9s %9s %9s %9s\n", "song", "load", "1st s", "together", xm.empty() ? "" : "process");
    double load_sum = 0, second_sum = 0, process_sum = 0;
    for (const char* song : songs) {
        const InProcess t = time_in_process(song, runs);
        const double process = xm.empty() ? 0 : time_process(xm, song, runs);
        std::string name = song;
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("%-24s %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), t.load, t.first_second, t.load + t.first_second,
                    process);
        load_sum += t.load;
        second_sum += t.first_second;
        process_sum += process;
    }
    std::printf("%-24s %9.2f %9.2f %9.2f %9.2f\n", "total", load_sum, second_sum, load_sum + second_sum, process_sum);
    return 0;
}
