// Rendering data: per-object material copies, animator records, particle emission on the game clock.
#include <gtest/gtest.h>

#include "engine/Rendering.h"
#include "engine/World.h"

using namespace engine;

namespace {

const glm::vec4 kWhite{1.0f};
const glm::vec4 kRed{1, 0, 0, 1};

class RenderingTest : public ::testing::Test {
protected:
    // Two objects built from one template share its material, as cells of one board do.
    MeshRenderer* MakeCell(const std::string& name) {
        auto* r = world.CreateObject(name)->AddComponent<MeshRenderer>();
        r->mesh = "Cell";
        r->sharedMaterial = cellMaterial;
        return r;
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.1f);
    }
    World world;
    std::shared_ptr<Material> cellMaterial = std::make_shared<Material>(Material{.name = "Cell"});
};

TEST_F(RenderingTest, ChangingOneObjectsMaterialLeavesItsTemplateSiblingsAlone) {
    MeshRenderer* a = MakeCell("a");
    MeshRenderer* b = MakeCell("b");
    EXPECT_FALSE(a->HasOwnMaterial());

    a->material().color = kRed;
    a->material().SetFloat("_OutlineWidth", 0.05f);  // the same copy on the second access
    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(a->CurrentMaterial().color, kRed);
    EXPECT_FLOAT_EQ(a->CurrentMaterial().GetFloat("_OutlineWidth"), 0.05f);

    EXPECT_FALSE(b->HasOwnMaterial());
    EXPECT_EQ(&b->CurrentMaterial(), cellMaterial.get());
    EXPECT_EQ(cellMaterial->color, kWhite);
    EXPECT_FALSE(cellMaterial->HasProperty("_OutlineWidth"));

    // A template change still shows on objects without their own copy, and no longer on `a`.
    cellMaterial->SetColor("_EmissionColor", kRed);
    EXPECT_EQ(b->CurrentMaterial().GetColor("_EmissionColor"), kRed);
    EXPECT_FALSE(a->CurrentMaterial().HasProperty("_EmissionColor"));

    a->SetSharedMaterial(std::make_shared<Material>(Material{.name = "Highlight", .color = kRed}));
    EXPECT_FALSE(a->HasOwnMaterial());
    EXPECT_EQ(a->CurrentMaterial().name, "Highlight");
}

TEST_F(RenderingTest, OwnCopyWithoutATemplateStartsFromAPlainMaterial) {
    auto* r = world.CreateObject("bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->CurrentMaterial().color, kWhite);
    r->material().SetColor("_Color", kRed);  // "_Color" is the main colour
    EXPECT_EQ(r->CurrentMaterial().color, kRed);
    EXPECT_TRUE(r->CurrentMaterial().HasProperty("_Color"));
    EXPECT_FLOAT_EQ(r->CurrentMaterial().GetFloat("_OutlineWidth", 0.25f), 0.25f);
}

TEST_F(RenderingTest, AnimatorRecordsEveryTriggerAndCountsChanges) {
    auto* animator = world.CreateObject("dino")->AddComponent<Animator>();
    uint64_t seen = animator->version();
    auto changed = [&] {
        const bool c = animator->version() != seen;
        seen = animator->version();
        return c;
    };

    animator->SetTrigger("jump");
    animator->SetBool("isRunning", true);
    animator->SetTrigger("ShowHint");
    animator->SetTrigger("jump");
    EXPECT_EQ(animator->firedTriggers(), (std::vector<std::string>{"jump", "ShowHint", "jump"}));
    EXPECT_TRUE(changed());
    EXPECT_TRUE(animator->GetBool("isRunning"));
    EXPECT_FALSE(animator->GetBool("dead"));

    animator->SetBool("isRunning", true);  // same value: nothing for the backend to redo
    EXPECT_FALSE(changed());
    animator->SetBool("isRunning", false);
    EXPECT_TRUE(changed());

    EXPECT_TRUE(animator->GetTriggerPending("jump"));
    EXPECT_TRUE(animator->ConsumeTrigger("jump"));
    EXPECT_FALSE(animator->ConsumeTrigger("jump"));  // both sets were one pending trigger
    animator->ResetTrigger("ShowHint");
    EXPECT_FALSE(animator->GetTriggerPending("ShowHint"));
    EXPECT_TRUE(changed());
    animator->ResetTrigger("ShowHint");
    EXPECT_FALSE(changed());

    animator->ClearRecord();
    EXPECT_TRUE(animator->firedTriggers().empty());
    animator->Play("LookAround");
    EXPECT_EQ(animator->currentState(), "LookAround");
    EXPECT_TRUE(changed());
}

TEST_F(RenderingTest, ParticlesFollowTheGameClockAndLiveTheirLifetime) {
    GameObject* o = world.CreateObject("sparkles");
    ParticleSystem* ps;
    {
        World::BuildScope build(world);  // settings go in before Awake, as a template sets them
        ps = o->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->emissionRate = 10.0f;
        ps->startLifetime = 0.55f;
    }
    RunFrames(5);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);

    ps->Play();
    RunFrames(10);  // 1 s at 10 per second; each lives 0.55 s
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->emittedCount(), 10u);
    EXPECT_EQ(ps->particleCount(), 6);

    ps->Stop();
    RunFrames(3);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->emittedCount(), 10u);
    EXPECT_EQ(ps->particleCount(), 3);  // the ones out go on until their time is up
    RunFrames(3);
    EXPECT_EQ(ps->particleCount(), 0);

    ps->Play();
    RunFrames(2);
    EXPECT_EQ(ps->particleCount(), 2);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(RenderingTest, ParticlesPlayOnAwakeByDefault) {
    auto* ps = world.CreateObject("portalGlow")->AddComponent<ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying());
    RunFrames(3);
    EXPECT_EQ(ps->emittedCount(), 3u);
}

}  // namespace
