// World: every scene object, the frame loop, the scene registry, frame tasks and delayed calls.
//
// One frame, in order (Frame(dt)):
//   1. Input applies the presses and releases queued for this frame.
//   2. Time advances (deltaTime, time, frameCount), game time at timeScale of the step.
//   3. Start for every active, enabled component that has not started, in creation order;
//      components created during this step start next frame.
//   4. Update for every active, enabled, started component, in creation order.
//   5. Frame tasks whose wait is due resume, in the order they were started.
//   6. Delayed calls (Invoke) that are due run.
//   7. Objects destroyed during the frame are torn down: OnDestroy, tasks ended, handles false.
//      Children and components made on them during their OnDisable or OnDestroy go with them.
//   8. A requested scene load runs: non-persistent objects are torn down, the builder runs,
//      scene-loaded handlers are called.
// The backend draws after Frame returns.
//
// Instantiate and scene builders open a build: Awake of the components created inside runs when the
// build ends, in creation order, so templates and scenes can wire their objects first.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Task.h"

namespace engine {

// An object template: a builder function that makes the object (with children and components).
struct Prefab {
    std::string name;
    std::function<GameObject*(World&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
    friend bool operator==(const Prefab& a, const Prefab& b) { return a.name == b.name && bool(a) == bool(b); }
};

using SceneBuilder = std::function<void(World&)>;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that free functions and static accessors (Time, Input, Find...) talk to. Closing
    // the current world hands back the one it replaced, if that one still exists; otherwise none.
    static World& Current();
    static World* CurrentOrNull();
    void MakeCurrent();

    // --- objects
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position = glm::vec3(0.0f),
                            const glm::quat& rotation = glm::quat(1, 0, 0, 0), GameObject* parent = nullptr);
    GameObject* Instantiate(const Prefab& prefab, GameObject* parent);
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);

    // Opens a build: Awake of components created until it closes runs when it closes.
    class BuildScope {
    public:
        explicit BuildScope(World& world);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& world_;
    };

    // --- finding (active objects only unless asked)
    template <typename T>
    T* FindFirstObjectOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    Component* FindComponentByTypeName(std::string_view typeName, bool includeInactive = false) const;
    // Calls fn(T&) for each live component of type T, in creation order, without building a list;
    // a fn returning bool stops the walk by returning false. Components fn creates are not visited.
    template <typename T, typename F>
    void ForEachObjectOfType(F&& fn, bool includeInactive = false) const;
    GameObject* FindObject(std::string_view name) const;  // first active object with this name
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t ObjectCount() const { return objects_.size(); }

    // --- frame
    void Frame(float deltaTime);
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    // Game time runs at timeScale of the frame step (0 holds it: a paused level); the unscaled
    // clock always follows the frame step, for screens that move while the game stands still.
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale > 0.0f ? scale : 0.0f; }
    double unscaledTime() const { return unscaledTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    uint64_t frameCount() const { return frameCount_; }
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }

    // Screen size in pixels (set by the backend; headless default is a portrait phone).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);

    // --- scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    void LoadScene(const std::string& name);     // at the end of this frame
    bool LoadSceneNow(const std::string& name);  // at once (start-up, tests)
    const std::string& activeSceneName() const { return activeScene_; }
    bool IsSceneLoadPending() const { return !pendingScene_.empty(); }
    Event<const std::string&> sceneLoaded;

    // The game asks to end (the menu's quit button); the backend closes at the end of the frame.
    void RequestQuit() { quitRequested_ = true; }
    bool IsQuitRequested() const { return quitRequested_; }
    // The player closes the window: a screen with unsaved work may hold the close back and ask
    // first (it calls RequestQuit itself once answered). True when the game may close now.
    void SetQuitGuard(std::function<bool()> guard) { quitGuard_ = std::move(guard); }
    bool AskToQuit() { return !quitGuard_ || quitGuard_(); }
    // The game asks for fullscreen on or off (the settings screen); the backend takes the request.
    void RequestFullscreen(bool on) { fullscreenRequest_ = on ? 1 : 0; }
    int TakeFullscreenRequest() { return std::exchange(fullscreenRequest_, -1); }  // -1: none

    // --- tasks and delayed calls (used by Component)
    TaskHandle StartTask(Component& owner, Task task);
    void StopTask(const TaskHandle& handle);
    void StopTasksOf(const Component& owner);
    size_t RunningTaskCount() const;
    void InvokeLater(Component& owner, std::string_view name, float delay);
    void CancelInvoke(const Component& owner, std::string_view name);  // empty name: all
    bool IsInvoking(const Component& owner, std::string_view name) const;

private:
    friend class GameObject;
    friend class Component;

    void RegisterComponent(Component* component);
    void AwakeComponent(Component* component);
    void OnBecameActive(GameObject* object);
    void OnBecameInactive(GameObject* object);
    void RunStarts();
    void RunUpdates();
    void RunTasks();
    void RunInvokes();
    void TearDown();
    void TearDownObjects(std::vector<GameObject*> roots);
    // A leaving component's last call-ins: its tasks end, then OnDisable (if enabled) and OnDestroy.
    void Leave(Component& c);
    // The same, its running tasks already gathered (a teardown of many parts gathers them all in
    // one pass over the tasks, rather than one pass per part).
    void Leave(Component& c, std::vector<std::shared_ptr<TaskState>>& tasks);
    void ForgetDead();  // drops list entries whose life flag is down, before they are freed
    void RunLoadScene(const std::string& name);
    void Resume(const std::shared_ptr<TaskState>& state);
    void EndTask(TaskState& state);
    void CompactTasks();

    // Components of one type (derived ones included), in creation order, so finding by type does
    // not test every component each time. New components only ever join the end of components_, so
    // a list takes in just those it has not seen; it is rebuilt only once components have gone. A
    // board that adds a component per cell and looks one up per cell stays linear in its cells.
    struct TypeEntry {
        Component* component;
        void* typed;  // the same object as the type asked for
    };
    struct TypeList {
        uint64_t removals = ~uint64_t{0};  // removalsGeneration_ when the list was last rebuilt
        size_t seen = 0;                   // components_ looked at since then
        std::vector<TypeEntry> entries;
    };
    template <typename T>
    const std::vector<TypeEntry>& ComponentsOfType() const;
    mutable std::unordered_map<std::type_index, TypeList> typeCache_;
    uint64_t removalsGeneration_ = 0;  // raised whenever components_ loses entries

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<Component*> components_;                // creation order
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    std::vector<std::vector<Component*>> buildStack_;   // Awake queues of open builds
    uint64_t nextCreationIndex_ = 0;

    std::vector<std::shared_ptr<TaskState>> tasks_;  // start order
    uint64_t nextTaskSequence_ = 0;
    bool tasksDirty_ = false;

    struct DelayedCall {
        Ref<Component> target;
        std::string name;
        double due;
        uint64_t placedFrame;
        uint64_t sequence;
        bool cancelled = false;
    };
    std::vector<DelayedCall> invokes_;
    std::vector<DelayedCall> dueNow_;  // the calls of this frame's call step, in call order
    size_t nextDue_ = 0;               // the first of them not yet made
    uint64_t nextInvokeSequence_ = 0;

    std::map<std::string, SceneBuilder> scenes_;
    std::string activeScene_;
    std::string pendingScene_;

    InputState input_;
    double time_ = 0.0;
    float deltaTime_ = 0.0f;
    uint64_t frameCount_ = 0;
    int screenWidth_ = 540;
    int screenHeight_ = 960;
    std::shared_ptr<World*> self_;     // expires with this world, so no one hands back a closed one
    std::weak_ptr<World*> previous_;  // current when this one was made current
    bool quitRequested_ = false;
    std::function<bool()> quitGuard_;
    int fullscreenRequest_ = -1;
    float timeScale_ = 1.0f;
    double unscaledTime_ = 0.0;
    float unscaledDeltaTime_ = 0.0f;
};

// Frame clock of the current world.
struct Time {
    static float time();
    static double timeAsDouble();
    static float deltaTime();
    static float unscaledDeltaTime();
    static uint64_t frameCount();
};

struct Screen {
    static int width();
    static int height();
};

// Free functions on the current world.
GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position = glm::vec3(0.0f),
                        const glm::quat& rotation = glm::quat(1, 0, 0, 0), GameObject* parent = nullptr);
void Destroy(GameObject* object);
void Destroy(Component* component);
void DontDestroyOnLoad(GameObject* object);
void LoadScene(const std::string& name);

template <typename T>
T* FindFirstObjectOfType(bool includeInactive = false) {
    return World::Current().FindFirstObjectOfType<T>(includeInactive);
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return World::Current().FindObjectsOfType<T>(includeInactive);
}

// ---------------------------------------------------------------------------------------------

template <typename T>
const std::vector<World::TypeEntry>& World::ComponentsOfType() const {
    TypeList& list = typeCache_[std::type_index(typeid(T))];
    if (list.removals != removalsGeneration_) {
        list.entries.clear();
        list.seen = 0;
        list.removals = removalsGeneration_;
    }
    for (; list.seen < components_.size(); ++list.seen) {
        Component* c = components_[list.seen];
        if (auto* t = dynamic_cast<T*>(c)) list.entries.push_back({c, static_cast<void*>(t)});
    }
    return list.entries;
}

template <typename T>
T* World::FindFirstObjectOfType(bool includeInactive) const {
    for (const TypeEntry& e : ComponentsOfType<T>()) {
        Component* c = e.component;
        if (c->pendingDestroy_ || !c->IsAlive()) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        return static_cast<T*>(e.typed);
    }
    return nullptr;
}

template <typename T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const TypeEntry& e : ComponentsOfType<T>()) {
        Component* c = e.component;
        if (c->pendingDestroy_ || !c->IsAlive()) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        out.push_back(static_cast<T*>(e.typed));
    }
    return out;
}

template <typename T, typename F>
void World::ForEachObjectOfType(F&& fn, bool includeInactive) const {
    // A snapshot: the callback may create or destroy components.
    const std::vector<TypeEntry> entries = ComponentsOfType<T>();
    for (const TypeEntry& e : entries) {
        Component* c = e.component;
        if (!c->IsAlive() || c->pendingDestroy_) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        T* t = static_cast<T*>(e.typed);
        if constexpr (std::is_same_v<decltype(fn(*t)), bool>) {
            if (!fn(*t)) return;
        } else {
            fn(*t);
        }
    }
}

}  // namespace engine
