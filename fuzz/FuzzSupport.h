// What every fuzz target shares: a quiet log, a scratch folder of its own, and a check that stops
// the run with the input kept (libFuzzer writes the crashing input as the reproducer).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/Log.h"

namespace fuzz {

// A broken promise: print what broke and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::abort();
}

inline void Check(bool holds, const std::string& what) {
    if (!holds) Fail(what);
}

// The game logs every refusal; a fuzzer refuses millions of inputs, so nothing is printed.
inline void QuietLog() { engine::Log::ClearSinks(); }

// A scratch folder for this process, on a memory file system where there is one: the settings and
// the renumbering write atomically with a flush to disk, which tmpfs makes cheap.
inline std::filesystem::path ScratchFolder(const std::string& target) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                             : std::filesystem::temp_directory_path();
    std::filesystem::path dir = base / ("ql-fuzz-" + target + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

// Empties a folder without removing it.
inline void EmptyFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz
