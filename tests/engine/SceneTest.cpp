// Scene loading at the end of the frame, persistent objects, and single persistent instances.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Recorder;

namespace {

// A single persistent instance: a later copy removes itself at creation.
class Keeper : public Component {
public:
    // One reference for the whole process. It outlives any single World, so a fixture has to clear
    // it between tests.
    static inline Ref<Keeper> instance;
    void Awake() override {
        // A live earlier copy wins. The return matters: without it the newcomer would take over
        // instance and ask to be kept across loads although it is already being destroyed.
        if (instance) {
            world().Destroy(&gameObject());
            return;
        }
        instance = this;
        world().DontDestroyOnLoad(&gameObject());
    }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static state carries over from the test before. A leftover reference could make the
        // first Keeper of this test destroy itself.
        Keeper::instance.reset();
        world.RegisterScene("Menu", [this](World& w) {
            rec.Add("build Menu");
            w.CreateObject("menu object");
            w.CreateObject("keeper")->AddComponent<Keeper>();
        });
        world.RegisterScene("Play", [this](World& w) {
            rec.Add("build Play");
            w.CreateObject("play object");
        });
        world.sceneLoaded.Add([this](const std::string& name) { rec.Add("loaded " + name); });
    }
    // Declared before world, so it is destroyed after it; the callbacks registered in SetUp reach
    // rec through this.
    Recorder rec;
    World world;
};

}  // namespace

TEST_F(SceneTest, LoadHappensAtTheEndOfTheFrameAndPersistentObjectsSurvive) {
    world.LoadSceneNow("Menu");
    // A Ref turns false once its object is gone, so it can be tested after the scene change, where
    // a raw pointer would dangle.
    Ref<GameObject> menuObject(world.FindObject("menu object"));
    Ref<Keeper> first = Keeper::instance;
    ASSERT_TRUE(first);
    world.LoadScene("Play");
    EXPECT_TRUE(menuObject);  // not yet
    EXPECT_EQ(world.activeSceneName(), "Menu");
    world.Frame(0.1f);
    EXPECT_FALSE(menuObject);
    EXPECT_EQ(world.activeSceneName(), "Play");
    EXPECT_NE(world.FindObject("play object"), nullptr);
    EXPECT_TRUE(first);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"build Menu", "loaded Menu", "build Play", "loaded Play"}));
}

TEST_F(SceneTest, ASecondCopyOfASingleInstanceRemovesItself) {
    world.LoadSceneNow("Menu");
    Ref<Keeper> first = Keeper::instance;
    for (int i = 0; i < 3; ++i) {
        world.LoadScene("Menu");
        world.Frame(0.1f);
        // The load comes at the end of the first frame. The second gives the removal that the new
        // copy asked for in Awake a frame to take effect.
        world.Frame(0.1f);
    }
    // Four keeper objects were built in all, one by the first load and one per pass.
    EXPECT_EQ(world.FindObjectsOfType<Keeper>().size(), 1u);
    EXPECT_EQ(Keeper::instance, first);
}

TEST_F(SceneTest, UnknownSceneIsReportedAndNothingChanges) {
    world.LoadSceneNow("Menu");
    world.LoadScene("Nowhere");
    world.Frame(0.1f);
    EXPECT_EQ(world.activeSceneName(), "Menu");
    EXPECT_FALSE(world.LoadSceneNow("Nowhere"));
}
