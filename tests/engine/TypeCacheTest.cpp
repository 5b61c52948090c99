// Finding components by type while a scene grows and shrinks: the world keeps its lists by type up
// to date as components come and go, in creation order, and never hands back one that has gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/World.h"

using namespace engine;

namespace {

class Tag : public Component {
public:
    ENGINE_TYPE(Tag)
    int id = 0;
};
class Special : public Tag {
public:
    ENGINE_TYPE(Special)
};
class Other : public Component {
public:
    ENGINE_TYPE(Other)
};

std::vector<int> Ids(const std::vector<Tag*>& tags) {
    std::vector<int> ids;
    for (const Tag* t : tags) ids.push_back(t->id);
    return ids;
}
std::vector<int> Ids(const std::vector<Special*>& tags) {
    std::vector<int> ids;
    for (const Tag* t : tags) ids.push_back(t->id);
    return ids;
}

TEST(TypeCacheTest, ListsFollowEveryAdditionAndRemovalInCreationOrder) {
    World world;
    std::vector<GameObject*> objects;
    const auto add = [&](int id, bool special) {
        GameObject* o = world.CreateObject("o" + std::to_string(id));
        Tag* t = special ? o->AddComponent<Special>() : o->AddComponent<Tag>();
        t->id = id;
        o->AddComponent<Other>();
        objects.push_back(o);
    };
    add(1, false);
    add(2, true);
    EXPECT_EQ(Ids(world.FindObjectsOfType<Tag>()), (std::vector<int>{1, 2}));
    // Added after the first look: both lists take them in, the one never asked before as well.
    add(3, true);
    add(4, false);
    EXPECT_EQ(Ids(world.FindObjectsOfType<Tag>()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(world.FindObjectsOfType<Special>()), (std::vector<int>{2, 3}));
    EXPECT_EQ(world.FindObjectsOfType<Other>().size(), 4u);

    // Gone at the end of the frame, then more added before the next look.
    world.Destroy(objects[1]);
    world.Destroy(objects[2]->GetComponent<Other>());
    world.Frame(1.0f / 60.0f);
    add(5, true);
    EXPECT_EQ(Ids(world.FindObjectsOfType<Tag>()), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(Ids(world.FindObjectsOfType<Special>()), (std::vector<int>{3, 5}));
    EXPECT_EQ(world.FindObjectsOfType<Other>().size(), 3u);
    EXPECT_EQ(world.FindFirstObjectOfType<Special>()->id, 3);

    // Destroyed but not yet gone: already not found.
    world.Destroy(objects[0]);
    EXPECT_EQ(Ids(world.FindObjectsOfType<Tag>()), (std::vector<int>{3, 4, 5}));
}

}  // namespace
