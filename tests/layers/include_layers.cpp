// include_layers ROOT: checks that the includes of the source tree under ROOT
// run downward only, from a layer to the layers below it, and that no files
// include each other in a loop. Prints every fault and exits 1 when there
// is one. Layers, low to high: platform; music, gfx and services; fx; host;
// then the programs in apps. Inside the player, the replay's rule sets sit
// between its lower parts (the song, modulators, voices, mixer) and the
// driver that calls them through a table: a set includes the shared layer
// and nothing of another set or of the driver, the shared layer includes no
// set, and no other part of the player includes a set or the shared layer.
// tests/ and bench/ are outside the check.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct LayerRule {
    const char* folder;  // the files under it; the longest matching folder decides
    std::vector<const char*> may_include;
    // Folders or files inside what may_include allows that stay out of reach.
    std::vector<const char*> never_include = {};
};

// The replay's rule sets, each in a folder of its own.
const char* const kRuleSetFolders[] = {"src/music/rules/exact", "src/music/rules/tracker", "src/music/rules/protracker",
                                       "src/music/rules/st3"};

// What the rest of the player keeps out of: every rule set and the shared
// layer under them.
const std::vector<const char*> kPlayerKeepsOut = [] {
    std::vector<const char*> kept_out(std::begin(kRuleSetFolders), std::end(kRuleSetFolders));
    kept_out.push_back("src/music/rules/shared");
    return kept_out;
}();

// The shared layer keeps out of every set, the choice among them and the driver.
const std::vector<const char*> kSharedKeepsOut = [] {
    std::vector<const char*> kept_out(std::begin(kRuleSetFolders), std::end(kRuleSetFolders));
    kept_out.push_back("src/music/rules/rule_sets.h");
    kept_out.push_back("src/music/replay.h");
    return kept_out;
}();

// A rule set keeps out of every other set, the choice among them and the driver.
std::vector<const char*> kRuleSetsAside(const char* own) {
    std::vector<const char*> kept_out;
    for (const char* folder : kRuleSetFolders) {
        if (std::string(folder) != own) kept_out.push_back(folder);
    }
    kept_out.push_back("src/music/rules/rule_sets.h");
    kept_out.push_back("src/music/replay.h");
    return kept_out;
}

// What each folder's files may include (their own folder is always allowed).
const LayerRule kLayerRules[] = {
    {"src/platform", {}},
    {"src/music", {"src/platform", "include"}, kPlayerKeepsOut},
    {"src/music/rules", {"src/music", "src/platform", "include"}},
    {"src/music/rules/shared", {"src/music", "src/platform", "include"}, kSharedKeepsOut},
    {"src/music/rules/exact", {"src/music", "src/platform", "include"}, kRuleSetsAside("src/music/rules/exact")},
    {"src/music/rules/tracker", {"src/music", "src/platform", "include"}, kRuleSetsAside("src/music/rules/tracker")},
    {"src/music/rules/protracker", {"src/music", "src/platform", "include"},
     kRuleSetsAside("src/music/rules/protracker")},
    {"src/music/rules/st3", {"src/music", "src/platform", "include"}, kRuleSetsAside("src/music/rules/st3")},
    {"src/gfx", {"src/platform"}},
    {"src/services", {"src/platform"}},
    {"src/fx", {"src/gfx", "src/services", "src/platform"}},
    {"src/host", {"src/fx", "src/gfx", "src/services", "src/music", "src/platform", "include"}},
    {"include", {}},
    // The programs reach the player only through <quillfen/xm.h>: not src/music.
    {"apps", {"src/host", "src/fx", "src/gfx", "src/services", "src/platform", "include", "tools"}},
    {"tools", {"include"}},
};

// Where a quoted include is looked for after the including file's own folder;
// an include in angle brackets is looked for in the first two only.
const char* const kSearchRoots[] = {"src", "include", "tools/common", "tools/xm_writer", "tools/s3m_writer",
                                    "tools/mod_writer"};
const char* const kCheckedFolders[] = {"src", "include", "apps", "tools"};

struct Include {
    std::string name;    // as written
    std::string target;  // relative to the root; empty when it is not in the tree
    int line;
    bool quoted;
};

using IncludeGraph = std::map<std::string, std::vector<Include>>;

bool is_source(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".c";
}

bool under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The include's name and whether it was quoted; false for any other line.
bool parse_include(const std::string& line, std::string* name, bool* quoted) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
    at = line.find_first_of("\"<", at + 7);
    if (at == std::string::npos) return false;
    *quoted = line[at] == '"';
    const size_t end = line.find(*quoted ? '"' : '>', at + 1);
    if (end == std::string::npos) return false;
    *name = line.substr(at + 1, end - at - 1);
    return true;
}

// The included file relative to the root, or empty when it is not in the tree.
std::string resolve(const fs::path& root, const std::string& includer, const std::string& name, bool quoted) {
    std::vector<fs::path> candidates;
    if (quoted) candidates.push_back(fs::path(includer).parent_path() / name);
    const size_t roots = quoted ? std::size(kSearchRoots) : 2;
    for (size_t i = 0; i < roots; ++i) candidates.push_back(fs::path(kSearchRoots[i]) / name);
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(root / candidate)) return candidate.lexically_normal().generic_string();
    }
    return {};
}

std::vector<Include> read_includes(const fs::path& root, const std::string& file) {
    std::ifstream in(root / file);
    std::vector<Include> includes;
    std::string line, name;
    bool quoted = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!parse_include(line, &name, &quoted)) continue;
        includes.push_back({name, resolve(root, file, name, quoted), number, quoted});
    }
    return includes;
}

IncludeGraph read_tree(const fs::path& root) {
    IncludeGraph graph;
    for (const char* folder : kCheckedFolders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            graph[file] = read_includes(root, file);
        }
    }
    return graph;
}

const LayerRule* rule_for(const std::string& file) {
    const LayerRule* best = nullptr;
    for (const LayerRule& rule : kLayerRules) {
        if (under(file, rule.folder) && (!best || std::string(rule.folder).size() > std::string(best->folder).size())) {
            best = &rule;
        }
    }
    return best;
}

bool names(const std::string& path, const char* folder_or_file) { return path == folder_or_file || under(path, folder_or_file); }

bool rule_allows(const LayerRule& rule, const std::string& target) {
    if (std::any_of(rule.never_include.begin(), rule.never_include.end(),
                    [&](const char* kept_out) { return names(target, kept_out); })) {
        return false;
    }
    if (under(target, rule.folder)) return true;
    return std::any_of(rule.may_include.begin(), rule.may_include.end(),
                       [&](const char* folder) { return under(target, folder); });
}

int report_upward_includes(const IncludeGraph& graph) {
    int faults = 0;
    for (const auto& [file, includes] : graph) {
        const LayerRule* rule = rule_for(file);
        if (!rule) continue;
        for (const Include& include : includes) {
            if (include.target.empty() || rule_allows(*rule, include.target)) continue;
            std::printf("%s:%d: includes %s, which %s may not include\n", file.c_str(), include.line,
                        include.target.c_str(), rule->folder);
            ++faults;
        }
    }
    return faults;
}

// A quoted include found nowhere in the tree could not be checked: a search
// root is missing here, or the file is gone.
int report_unresolved_includes(const IncludeGraph& graph) {
    int faults = 0;
    for (const auto& [file, includes] : graph) {
        for (const Include& include : includes) {
            if (!include.quoted || !include.target.empty()) continue;
            std::printf("%s:%d: includes \"%s\", which is nowhere in the tree\n", file.c_str(), include.line,
                        include.name.c_str());
            ++faults;
        }
    }
    return faults;
}

class LoopFinder {
public:
    explicit LoopFinder(const IncludeGraph& graph) : graph_(graph) {}

    int report_loops() {
        for (const auto& entry : graph_) visit(entry.first);
        return loops_;
    }

private:
    enum class Mark { open, done };

    void visit(const std::string& file) {
        const auto found = marks_.find(file);
        if (found != marks_.end()) {
            if (found->second == Mark::open) report(file);
            return;
        }
        marks_[file] = Mark::open;
        path_.push_back(file);
        const auto includes = graph_.find(file);
        if (includes != graph_.end()) {
            for (const Include& include : includes->second) {
                if (!include.target.empty()) visit(include.target);
            }
        }
        path_.pop_back();
        marks_[file] = Mark::done;
    }

    void report(const std::string& file) {
        std::string loop;
        for (auto at = std::find(path_.begin(), path_.end(), file); at != path_.end(); ++at) loop += *at + " -> ";
        std::printf("files include each other in a loop: %s%s\n", loop.c_str(), file.c_str());
        ++loops_;
    }

    const IncludeGraph& graph_;
    std::map<std::string, Mark> marks_;
    std::vector<std::string> path_;
    int loops_ = 0;
};

size_t count_tree_includes(const IncludeGraph& graph) {
    size_t count = 0;
    for (const auto& entry : graph) {
        count += std::count_if(entry.second.begin(), entry.second.end(),
                               [](const Include& include) { return !include.target.empty(); });
    }
    return count;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: include_layers ROOT\n");
        return 2;
    }
    const IncludeGraph graph = read_tree(argv[1]);
    if (graph.empty()) {
        std::fprintf(stderr, "include_layers: no sources under %s\n", argv[1]);
        return 2;
    }
    const int faults =
        report_unresolved_includes(graph) + report_upward_includes(graph) + LoopFinder(graph).report_loops();
    std::printf("%zu files, %zu includes of the tree's own files; faults: %d\n", graph.size(),
                count_tree_includes(graph), faults);
    return faults == 0 ? 0 : 1;
}
