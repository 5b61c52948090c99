// A throw-away content folder (Assets/Resources/...) and settings file for one test.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/Resources.h"
#include "engine/Settings.h"

namespace testing_support {

// Gives one test its own randomly named folder under the system temp directory and points the
// process-wide content root and settings at it. The destructor puts back the root it found and
// deletes the tree, so instances that live together must end in reverse order. Settings are only
// reset, not reopened on an earlier file.
class TempContent {
public:
    TempContent() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("ql-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "Assets/Resources/Levels");
        std::filesystem::create_directories(root_ / "data");
        previousRoot_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(root_.string());
        engine::Settings::Reset();
        engine::Settings::Open((root_ / "data/settings.json").string());
    }
    ~TempContent() {
        engine::Settings::Reset();
        engine::Resources::SetContentRoot(previousRoot_);
        std::error_code ec;
        // The error_code form reports a file system failure without throwing; an exception leaving
        // a destructor would end the program.
        std::filesystem::remove_all(root_, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    std::filesystem::path root() const { return root_; }
    std::string settingsPath() const { return (root_ / "data/settings.json").string(); }
    void WriteLevel(int number, const std::string& json) const {
        std::ofstream(root_ / ("Assets/Resources/Levels/level_" + std::to_string(number) + ".json")) << json;
    }

private:
    std::filesystem::path root_;
    std::string previousRoot_;
};

}  // namespace testing_support
