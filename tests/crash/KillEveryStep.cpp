// A player's action killed at every step it takes on the disk, in turn. For one action: the game
// plays the script up to the action (what the player had before), then the whole script (what the
// action gives); then, for N = 1, 2, ... until the game no longer dies, it plays the script with a
// kill before its Nth file-system step and is started again. Every restart must hold all of the
// action or none of it, every file must read, no level may be there twice, and no temporary file
// may be left once the game has started again.
//
//   kill_every_step GAME SHIM LEVELS SCRATCH CASE
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One row of the table. main() plays `before` alone and then `before` followed by `action`; what
// differs on the disk between those two runs is taken as the effect of the action.
struct Case {
    const char* name;
    const char* scene;   // "" : the gameplay scene of `level`
    int level;
    std::string settings;   // settings.json before the run
    std::vector<std::string> before;   // the script up to the action
    std::vector<std::string> action;
};

// Gives one member of settings.json whose value is itself JSON text, hence the double escaping:
// Progress(600) yields "GameProgress": "{\"totalCoins\": 600, \"currentLevel\": 1}". Read() parses
// that inner text a second time.
std::string Progress(int coins, int level = 1) {
    return "\"GameProgress\": \"{\\\"totalCoins\\\": " + std::to_string(coins) + ", \\\"currentLevel\\\": " +
           std::to_string(level) + "}\"";
}

// The table is a function-local static, so main() can compare iterators from separate calls and
// keep a reference to the row it found.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"dino_shop_look", "MainMenu", 1, "{\"CurrentLevel\": 1, " + Progress(1200) + "}",
         {"click ShopButton"}, {"click AppearanceButton1"}},
        {"shop_panel_look", "MainMenu", 1, "{\"CurrentLevel\": 1, " + Progress(2100) + "}",
         {"click OpenShopPanelButton"}, {"click BuyAppearanceButton1"}},
        {"retry_token", "MainMenu", 1, "{\"CurrentLevel\": 1, " + Progress(300) + "}",
         {"click OpenShopPanelButton"}, {"click BuyRetryTokenButton"}},
        {"coin_pack", "MainMenu", 1, "{\"CurrentLevel\": 1, " + Progress(100) + "}",
         {"click AddCoinsButton"}, {"click SmallPackButton"}},
        {"freeze_refill", "", 1, "{\"CurrentLevel\": 1, \"FreezeTimerUses\": 0, " + Progress(600) + "}",
         {"start", "click FreezeTimerButton"}, {"click ConfirmButton"}},
        {"hints_refill", "", 1, "{\"CurrentLevel\": 1, \"ShowHintsUses\": 0, " + Progress(600) + "}",
         {"start", "click ShowHintsButton"}, {"click ConfirmButton"}},
        {"extra_time", "", 2, "{\"CurrentLevel\": 2, " + Progress(300, 2) + "}",
         {"start", "tap 0 0", "wait 4"}, {"click ConfirmButton"}},
        {"loss", "", 2, "{\"CurrentLevel\": 2, " + Progress(300, 2) + "}",
         {"start", "tap 0 0", "wait 4"}, {"click CancelButton"}},
        {"win", "", 1, "{\"CurrentLevel\": 1, " + Progress(0) + "}",
         {"start", "tap 0 0", "tap 1 0", "waitidle"}, {"tap 2 1", "waitidle"}},
        {"editor_save", "LevelEditor", 1, "{\"CurrentLevel\": 1}",
         {"click EditButton", "click ShipsButton", "select TimeLimitSlider 90", "click ApplyShipsButton", "waitidle"},
         {"click SaveButton", "waitidle"}},
        {"editor_delete_and_close", "LevelEditor", 1, "{\"CurrentLevel\": 1}",
         {"select LevelSelector level_2"}, {"click RemoveButton", "click AcceptButton", "click BackToMenuButton"}},
    };
    return cases;
}

// The game, the shim and the source levels are inputs; what this program writes itself goes under
// `scratch`, which Fresh() wipes whole.
struct Paths {
    std::string game, shim, levels;
    fs::path scratch;
    fs::path data() const { return scratch / "data"; }
    fs::path content() const { return scratch / "content"; }
    fs::path levelFolder() const { return content() / "Assets/Resources/Levels"; }
};

// Puts the disk back to the case's starting point. Each scripted run needs this first, because the
// run before it left its own changes; the restart run must go without it, as it has to find what
// the kill left. The scratch folder is deleted with all it holds, so it must be a folder of its
// own.
void Fresh(const Paths& p, const Case& c) {
    fs::remove_all(p.scratch);
    fs::create_directories(p.data());
    fs::create_directories(p.levelFolder());
    // The level source must hold plain files only: copy_file throws on a subfolder, and nothing
    // here catches it.
    for (const auto& entry : fs::directory_iterator(p.levels))
        fs::copy_file(entry.path(), p.levelFolder() / entry.path().filename());
    // The temporary stream closes at the end of this statement, so the settings are written out
    // before the game is started.
    std::ofstream(p.data() / "settings.json") << c.settings;
}

// Runs the game; returns its wait status. killAt 0: no kill.
int Run(const Paths& p, const Case& c, const std::vector<std::string>& lines, int killAt, const char* mode = "script") {
    const fs::path script = p.scratch / "script.txt";
    {
        // The inner scope closes the stream before the fork, so the child finds the complete
        // script. The file lies beside the data and content folders, where Read() and
        // Temporaries() do not look.
        std::ofstream out(script);
        for (const std::string& line : lines) out << line << "\n";
    }
    // All runs get the same seed, since comparing their results only makes sense when the script
    // plays out alike each time.
    std::vector<std::string> args = {p.game, "--headless", "--content", p.content().string(), "--data",
                                     p.data().string(), "--seed", "7"};
    // A restart plays no script: it opens the main menu for three frames and is expected to exit
    // with 0 by itself.
    if (std::string(mode) == "restart") {
        args.insert(args.end(), {"--scene", "MainMenu", "--frames", "3"});
    } else {
        if (*c.scene) args.insert(args.end(), {"--scene", c.scene});
        else args.insert(args.end(), {"--level", std::to_string(c.level)});
        args.insert(args.end(), {"--script", script.string()});
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child only, so the parent's environment stays as it was and later runs with
        // killAt 0 start without the shim.
        if (killAt > 0) {
            ::setenv("LD_PRELOAD", p.shim.c_str(), 1);
            ::setenv("QL_KILL_UNDER", p.scratch.string().c_str(), 1);
            ::setenv("QL_KILL_IGNORE", "quarryleap.log", 1);
            ::setenv("QL_KILL_AT", std::to_string(killAt).c_str(), 1);
        }
        // Error output is appended, so a restart adds to the text of the killed run before it;
        // Fresh() removes the file with the folder. _Exit ends the child without flushing stream
        // buffers copied from the parent.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen((p.scratch / "stderr.txt").c_str(), "a", stderr))
            std::_Exit(120);
        // These pointers lead into the strings of `args`, which must stay unchanged until execv;
        // the list has to end in a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails. main() prints raw wait statuses, so this 127 shows up
        // there as 32512 (127 * 256).
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// What a player holds, as the next start reads it: the saved values, the progress record's members
// and the boards of the level folder (each board as its text without its number, sorted).
struct Held {
    // Members of the progress record are stored one by one under "GameProgress.<member>", so a
    // change to one of them can be told from the rest.
    std::map<std::string, std::string> values;
    // A multiset, because a board present twice must count as two; main() looks for exactly that.
    std::multiset<std::string> boards;
};

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives nullopt, an empty one gives "". Read() turns both into
    // "", which does not parse, so a file cut down to nothing is reported as unreadable.
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The held state, or an error text when a file does not read.
std::optional<Held> Read(const Paths& p, std::string& error) {
    Held held;
    const fs::path settings = p.data() / "settings.json";
    // A missing settings file is no error: the values stay empty and Project() shows them as
    // "(none)".
    if (fs::exists(settings)) {
        // With `false` as the last argument a parse error gives a discarded value instead of an
        // exception.
        const json doc = json::parse(ReadFile(settings).value_or(""), nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            error = "settings.json does not read: " + ReadFile(settings).value_or("");
            return std::nullopt;
        }
        for (const auto& [key, value] : doc.items()) {
            if (key == "GameProgress" && value.is_string()) {
                const json record = json::parse(value.get<std::string>(), nullptr, false);
                if (record.is_discarded() || !record.is_object()) {
                    error = "the progress record does not read: " + value.get<std::string>();
                    return std::nullopt;
                }
                for (const auto& [member, v] : record.items()) {
                    if (member == "currentLevel") continue;   // a copy written at every level start
                    if (member == "unlockedAppearances") {
                        // Collecting the ids in a set makes the order of the list irrelevant:
                        // entries with ids 2 and 0 become "0,2,". An entry without an id counts as
                        // -1.
                        std::set<int> ids;
                        for (const json& a : v) ids.insert(a.value("id", -1));
                        std::string text;
                        for (int id : ids) text += std::to_string(id) + ",";
                        held.values["GameProgress." + member] = text;
                    } else {
                        held.values["GameProgress." + member] = v.dump();
                    }
                }
            } else {
                held.values[key] = value.dump();
            }
        }
    }
    for (const auto& entry : fs::directory_iterator(p.levelFolder())) {
        const std::string name = entry.path().filename().string();
        // Names with a leading dot are not read as levels; Temporaries() still reports them when
        // they contain ".tmp-".
        if (name.rfind('.', 0) == 0) continue;
        json level = json::parse(ReadFile(entry.path()).value_or(""), nullptr, false);
        if (level.is_discarded() || !level.is_object()) {
            error = name + " does not read";
            return std::nullopt;
        }
        // Without its number a board compares equal after it has moved to another slot, and two
        // copies under different numbers become equal entries. dump() writes members in key order,
        // so their order in the file does not matter either.
        level.erase("levelNumber");
        held.boards.insert(level.dump());
    }
    return held;
}

// The temporary files left in the data and level folders.
std::vector<std::string> Temporaries(const Paths& p) {
    std::vector<std::string> left;
    for (const fs::path& folder : {p.data(), p.levelFolder()})
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) left.push_back(name);
        }
    return left;
}

std::string Describe(const std::map<std::string, std::string>& values) {
    std::string text;
    for (const auto& [k, v] : values) text += "  " + k + " = " + v + "\n";
    return text;
}

// The part of `held` that the action changes.
std::map<std::string, std::string> Project(const Held& held, const std::set<std::string>& keys) {
    std::map<std::string, std::string> out;
    for (const std::string& k : keys) {
        const auto it = held.values.find(k);
        // An absent key gets a marker instead of being left out, so the loss or the arrival of a
        // value shows as a difference.
        out[k] = it == held.values.end() ? "(none)" : it->second;
    }
    return out;
}

}  // namespace

// Makes two reference runs, before and after the action, then sweeps the kill point through the
// whole script and compares each restarted game with both. Returns 0 without faults, 1 on a fault
// or an unusable case, 2 on a wrong call.
int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: kill_every_step GAME SHIM LEVELS SCRATCH CASE\n";
        return 2;
    }
    const Paths p{argv[1], argv[2], argv[3], fs::path(argv[4])};
    const std::string name = argv[5];
    const auto found = std::find_if(Cases().begin(), Cases().end(), [&](const Case& c) { return c.name == name; });
    if (found == Cases().end()) {
        std::cerr << "no case " << name << "\n";
        return 2;
    }
    const Case& c = *found;
    std::vector<std::string> whole = c.before;
    whole.insert(whole.end(), c.action.begin(), c.action.end());

    // What is on the disk just before the action and just after it: each script ends in a kill, so
    // the save that leaving a level makes does not blur the two.
    const auto killedAt = [&](std::vector<std::string> lines) {
        // `lines` is a copy, so `whole` stays free of the extra command; the sweep needs it that
        // way, because there a normal exit means that the script ran to its end.
        lines.push_back("kill");
        return lines;
    };
    const auto killed = [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGKILL; };
    std::string error;
    Fresh(p, c);
    // A reference run counts only if it died by SIGKILL: any other ending means that it did not
    // get to its closing "kill" line.
    if (const int s = Run(p, c, killedAt(c.before), 0); !killed(s)) {
        std::cerr << name << ": the script before the action failed (status " << s << ")\n";
        return 1;
    }
    const std::optional<Held> before = Read(p, error);
    Fresh(p, c);
    if (const int s = Run(p, c, killedAt(whole), 0); !killed(s)) {
        std::cerr << name << ": the whole script failed (status " << s << ")\n";
        return 1;
    }
    const std::optional<Held> after = Read(p, error);
    if (!before || !after) {
        std::cerr << name << ": " << error << "\n";
        return 1;
    }
    std::set<std::string> changed;
    // Both sides are walked so that a key present on only one of them is found. The end() tests
    // come first, which keeps the value comparison from reading a missing entry.
    for (const auto* side : {&*before, &*after})
        for (const auto& [k, v] : side->values) {
            const auto a = before->values.find(k);
            const auto b = after->values.find(k);
            if (a == before->values.end() || b == after->values.end() || a->second != b->second) changed.insert(k);
        }
    // An action without effect would make the before and after states equal, and the sweep could
    // then prove nothing about it.
    if (changed.empty() && before->boards == after->boards) {
        std::cerr << name << ": the action changed nothing on the disk\n";
        return 1;
    }
    // Only the keys that the action changes are compared from here on.
    const auto wantBefore = Project(*before, changed);
    const auto wantAfter = Project(*after, changed);

    int failures = 0;
    int steps = 0;
    for (int n = 1; n < 2000; ++n) {
        Fresh(p, c);
        const int status = Run(p, c, whole, n);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;   // fewer than n steps: all were tried
        // Set after the exit test, so the clean last run is not counted: if the game takes 12
        // steps, n = 13 exits with 0 and `steps` stays 12.
        steps = n;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            std::cerr << name << ": step " << n << ": the game ended with status " << status << ", not killed\n";
            ++failures;
            continue;
        }
        // No Fresh() here: the game starts on the disk as the kill left it, and the checks below
        // judge the state after this start.
        const int restart = Run(p, c, {}, 0, "restart");
        if (!WIFEXITED(restart) || WEXITSTATUS(restart) != 0) {
            std::cerr << name << ": step " << n << ": the game did not start again (status " << restart << ")\n";
            ++failures;
            continue;
        }
        const std::optional<Held> held = Read(p, error);
        if (!held) {
            std::cerr << name << ": step " << n << ": " << error << "\n";
            ++failures;
            continue;
        }
        const auto got = Project(*held, changed);
        // The maps are compared whole, so a mixture, such as one key with its new value and
        // another with its old one, matches neither and is a fault.
        if (got != wantBefore && got != wantAfter) {
            std::cerr << name << ": step " << n << ": half of the action was kept:\n" << Describe(got)
                      << "before the action:\n" << Describe(wantBefore) << "after it:\n" << Describe(wantAfter);
            ++failures;
        }
        if (held->boards != before->boards && held->boards != after->boards) {
            std::cerr << name << ": step " << n << ": the level folder holds neither the old levels nor the new\n";
            ++failures;
        }
        // upper_bound jumps past all equal boards, so a board that is there three times gives one
        // fault, not three.
        for (auto it = held->boards.begin(); it != held->boards.end(); it = held->boards.upper_bound(*it))
            if (held->boards.count(*it) > 1) {
                std::cerr << name << ": step " << n << ": one level is there twice\n";
                ++failures;
            }
        for (const std::string& t : Temporaries(p)) {
            std::cerr << name << ": step " << n << ": " << t << " was left after the start\n";
            ++failures;
        }
    }
    // Here the very first run, told to die at step 1, ended normally. Without this test such a
    // case would pass with 0 faults although nothing was killed.
    if (steps == 0) {
        std::cerr << name << ": the game never reached the disk under " << p.scratch << " (is the shim loaded?)\n";
        return 1;
    }
    // Counts faults, not failed steps: one step can add several, for instance one for each
    // temporary file left.
    std::cout << name << ": killed at each of " << steps << " steps, " << failures << " faults\n";
    return failures == 0 ? 0 : 1;
}
