// Resources: text assets by path without extension, whole folders, and paths that try to leave.
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A content root with Assets/Resources and a secret file just outside it.
class ResourcesTest : public ::testing::Test {
protected:
    // Process id and counter together give each test its own folder, even when several test
    // processes run at once.
    void SetUp() override {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("ql-resources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(root_);
        resources_ = root_ / "Assets" / "Resources";
        fs::create_directories(resources_ / "Levels");
        // The two outside files sit exactly where "../../secret" and "../secret" would lead, so a
        // path that slipped through would return text instead of just finding nothing.
        Put(root_ / "secret.json", "outside");
        Put(root_ / "Assets" / "secret.json", "outside");
        // The content root is shared by the whole process, so the old value must be read before it
        // is replaced and put back in TearDown.
        savedRoot_ = Resources::ContentRoot();
        Resources::SetContentRoot(root_.string());
    }
    void TearDown() override {
        Resources::SetContentRoot(savedRoot_);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }

    // Binary mode writes the bytes unchanged, which the exact size tests rely on. The parent
    // folder must already exist, since ofstream creates just the file; the stream closes on
    // return, so the text is on disk before a test loads it.
    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    fs::path root_;
    fs::path resources_;
    std::string savedRoot_;
};

TEST_F(ResourcesTest, LoadPrefersJsonThenTxtThenBareName) {
    Put(resources_ / "Levels" / "level_1.json", "json one");
    Put(resources_ / "Levels" / "level_1.txt", "txt one");
    Put(resources_ / "Levels" / "level_2.txt", "txt two");
    Put(resources_ / "Levels" / "README", "bare");
    fs::create_directories(resources_ / "Levels" / "level_3.json");   // a folder is not an asset
    Put(resources_ / "Levels" / "level_3.txt", "txt three");

    struct Case {
        std::string request;
        std::string file;
        // Expected without its extension, even when the request spelled the extension out.
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"Levels/level_1", "Levels/level_1.json", "level_1", "json one"},
        {"Levels/level_2", "Levels/level_2.txt", "level_2", "txt two"},
        {"Levels/README", "Levels/README", "README", "bare"},
        {"Levels/level_3", "Levels/level_3.txt", "level_3", "txt three"},
        {"Levels/level_1.txt", "Levels/level_1.txt", "level_1", "txt one"},
    };
    // The last row asks for "level_1.txt" while level_1.json also exists: a request with an
    // extension gets that very file, and the preference for json does not apply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto asset = Resources::Load(c.request);
        ASSERT_TRUE(asset.has_value());
        EXPECT_EQ(asset->name, c.name);
        EXPECT_EQ(asset->text, c.text);
        EXPECT_EQ(fs::path(asset->path), resources_ / c.file);
    }
    EXPECT_EQ(fs::path(Resources::ResourcesFolder()), resources_);
}

// Absence is an ordinary result, whether the file or its whole folder is missing, so nothing may
// be logged. A refused path, by contrast, logs an error.
TEST_F(ResourcesTest, MissingAssetIsSilent) {
    ScopedLogCapture log;
    EXPECT_EQ(Resources::Load("Levels/level_99"), std::nullopt);
    EXPECT_EQ(Resources::Load("NoSuchFolder/level_1"), std::nullopt);
    EXPECT_TRUE(Resources::LoadAll("NoSuchFolder").empty());
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(ResourcesTest, PathsLeavingTheFolderAreRefused) {
    const std::vector<std::string> bad = {
        "../secret",
        "../../secret",
        "Levels/../../secret",
        "./Levels/level_1",
        "Levels/./level_1",
        "Levels//level_1",
        "Levels/",
        "/Levels/level_1",
        (root_ / "secret").string(),
        "..\\secret",
        "Levels\\level_1",
        std::string("Levels/level_1\0/../../secret", 28),
        "",
    };
    // This file exists so that "./Levels/level_1" or "Levels//level_1" would load if the path were
    // tidied up first; they must be refused for their form alone.
    Put(resources_ / "Levels" / "level_1.json", "inside");
    for (const auto& path : bad) {
        SCOPED_TRACE(path);
        // A fresh capture for each path, so the count of one applies to that path alone.
        ScopedLogCapture log;
        EXPECT_EQ(Resources::Load(path), std::nullopt);
        EXPECT_EQ(log->Entries().size(), 1u);
        std::string printed;
        // The message shows a zero byte as the two characters \0, so the expected text is built
        // the same way; other characters pass unchanged.
        for (char c : path) printed += c == '\0' ? std::string("\\0") : std::string(1, c);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "Resources: refused path outside the content folder: " + printed));
    }
    for (const std::string folder : {"..", "../Assets", "/tmp", "Levels/.."}) {
        SCOPED_TRACE(folder);
        ScopedLogCapture log;
        EXPECT_TRUE(Resources::LoadAll(folder).empty());
        EXPECT_TRUE(log->Contains(LogLevel::Error, "Resources: refused path outside the content folder: " + folder));
    }
}

TEST_F(ResourcesTest, OversizedAssetIsRefusedWithItsName) {
    const fs::path atLimit = resources_ / "Levels" / "level_1.json";
    const fs::path over = resources_ / "Levels" / "level_2.json";
    // Exactly at the limit still loads; one byte more is refused.
    Put(atLimit, std::string(Resources::MaxAssetBytes, ' '));
    Put(over, std::string(Resources::MaxAssetBytes + 1, ' '));
    // A smaller file that the search order could reach next. The refusal of the json must end the
    // lookup, not move it on to the txt.
    Put(resources_ / "Levels" / "level_2.txt", "must not be used instead");

    ScopedLogCapture log;
    auto asset = Resources::Load("Levels/level_1");
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->text.size(), Resources::MaxAssetBytes);
    EXPECT_TRUE(log->Entries().empty());

    EXPECT_EQ(Resources::Load("Levels/level_2"), std::nullopt);
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
    // The log must hold the full path of the file, not just the requested name.
    EXPECT_TRUE(log->ContainsSubstring(over.string()));
}

TEST_F(ResourcesTest, LoadAllReadsTextAssetsDirectlyInTheFolderSortedByName) {
    const fs::path levels = resources_ / "Levels";
    Put(levels / "level_2.json", "two");
    Put(levels / "level_10.json", "ten");
    Put(levels / "level_1.json", "one");
    Put(levels / "notes.txt", "notes");
    Put(levels / "image.png", "png");
    Put(levels / ".level_1.json.tmp-1-2-3", "half written");
    // Has an accepted extension, so the leading dot is the one reason to leave it out.
    Put(levels / ".hidden.json", "hidden");
    // A folder whose name looks like an asset: it must be neither read as a file nor searched for
    // the one inside.
    fs::create_directories(levels / "sub.json");
    Put(levels / "sub.json" / "level_5.json", "nested");
    Put(levels / "huge.json", std::string(Resources::MaxAssetBytes + 1, ' '));

    ScopedLogCapture log;
    auto assets = Resources::LoadAll("Levels");
    std::vector<std::string> names, texts;
    for (const auto& asset : assets) {
        names.push_back(asset.name);
        texts.push_back(asset.text);
        EXPECT_EQ(fs::path(asset.path).parent_path(), levels);
    }
    // Names sort as text, not by number: "level_10" comes before "level_2" because '1' is less
    // than '2'.
    EXPECT_EQ(names, (std::vector<std::string>{"level_1", "level_10", "level_2", "notes"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "ten", "two", "notes"}));
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);   // the oversized file, skipped
    EXPECT_TRUE(log->ContainsSubstring("huge.json"));

    Put(resources_ / "top.txt", "top");
    auto top = Resources::LoadAll("");
    // Only top.txt lies directly in Resources; a count of one shows that the filled Levels folder
    // below it is not searched.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "top");
}

}  // namespace
}  // namespace engine
