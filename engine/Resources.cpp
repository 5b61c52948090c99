/*
 * Turns asset names into files below the content root and reads them whole into memory. A name is
 * checked as text before it is joined to a folder, so a refused one never reaches the file system.
 * Both loaders share one reading step, which takes the asset's name from the file name rather than
 * from the caller's path. The root is one setting shared by the whole program.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string& Root() {
    static std::string root = ".";
    return root;
}

// The path as it can be printed: a NUL would cut the line short in most sinks.
std::string Printable(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

void Refuse(const std::string& path) {
    Log::Error("Resources: refused path outside the content folder: " + Printable(path));
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a failed query into false instead of an exception.
    return fs::is_regular_file(path, ec);
}

std::optional<TextAsset> Read(const std::string& file) {
    std::optional<std::string> text = Files::ReadAllText(file, Resources::MaxAssetBytes);
    if (!text) return std::nullopt;
    // stem drops just the last extension, so "a.b.json" is named "a.b".
    return TextAsset{fs::path(file).stem().string(), std::move(*text), file};
}

}  // namespace

void Resources::SetContentRoot(const std::string& dir) { Root() = dir.empty() ? std::string(".") : dir; }

std::string Resources::ContentRoot() { return Root(); }

std::string Resources::ResourcesFolder() { return Files::Combine(Files::Combine(Root(), "Assets"), "Resources"); }

bool Resources::IsSafeResourcePath(const std::string& path, bool allowEmpty) {
    if (path.empty()) return allowEmpty;
    std::string_view rest(path);
    for (;;) {
        // "Levels/level_3" is checked as "Levels", then "level_3". With no slash left, substr(0,
        // npos) takes the whole rest, so "Levels/" ends on an empty name and is refused.
        size_t slash = rest.find('/');
        if (!Files::IsSafeName(rest.substr(0, slash))) return false;   // also catches a leading '/' and "a//b"
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

std::optional<TextAsset> Resources::Load(const std::string& path) {
    if (!IsSafeResourcePath(path)) {
        Refuse(path);
        return std::nullopt;
    }
    const std::string base = Files::Combine(ResourcesFolder(), path);
    for (const char* extension : {".json", ".txt", ""}) {
        std::string file = base + extension;
        if (IsRegularFile(file)) return Read(file);   // a refused or unreadable file does not fall through
    }
    return std::nullopt;
}

std::vector<TextAsset> Resources::LoadAll(const std::string& folder) {
    if (!IsSafeResourcePath(folder, true)) {
        Refuse(folder);
        return {};
    }
    const std::string dir = folder.empty() ? ResourcesFolder() : Files::Combine(ResourcesFolder(), folder);
    std::vector<TextAsset> assets;
    for (const std::string& file : Files::ListFiles(dir)) {
        fs::path p(file);
        std::string extension = p.extension().string();
        if (p.filename().string().front() == '.' || (extension != ".json" && extension != ".txt")) continue;
        // A file that cannot be read is left out and the others are still returned.
        if (auto asset = Read(file)) assets.push_back(std::move(*asset));
    }
    // "a.json" and "a.txt" share the name "a"; a stable sort keeps them in listing order.
    std::stable_sort(assets.begin(), assets.end(),
                     [](const TextAsset& a, const TextAsset& b) { return a.name < b.name; });
    return assets;
}

}  // namespace engine
