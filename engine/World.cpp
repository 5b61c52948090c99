/*
 * Runs a tree of game objects and their components through their life, from Awake to the end of
 * OnDestroy. Frame advances the clocks, then runs starts, updates, tasks and delayed calls, and
 * last tears down what was marked and loads a requested scene. Destroy only marks and queues;
 * TearDown does the freeing. Building inside a BuildScope holds Awake back until the scope closes.
 * Component code called from here may create, stop or destroy other parts, so the loops work on
 * Refs, shared pointers, indexes or lists swapped out beforehand.
 */
#include "engine/World.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/Log.h"

namespace engine {

namespace {
World* g_current = nullptr;
// Slack for sums of frame times that land just short of a due time: with a wake time of 0.5, a
// clock at 0.4999995 already counts as due.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

World::World() : self_(std::make_shared<World*>(this)) { MakeCurrent(); }

// Takes persistent objects down too. The teardown comes before the switch of g_current, so an
// OnDestroy that asks for the current world still gets this one if it was current.
World::~World() {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parent()) roots.push_back(o.get());
    TearDownObjects(roots);
    // Tasks still listed after the teardown are ended here, which destroys any coroutine frame
    // they still hold.
    for (auto& t : tasks_) EndTask(*t);
    tasks_.clear();
    if (g_current == this) {
        // With world B made on top of A, destroying B brings A back. If A went first, g_current
        // stayed on B, the weak pointer has expired, and destroying B leaves no current world.
        const std::shared_ptr<World*> previous = previous_.lock();
        g_current = previous ? *previous : nullptr;
    }
}

World& World::Current() {
    assert(g_current && "no World exists");
    return *g_current;
}

World* World::CurrentOrNull() { return g_current; }

void World::MakeCurrent() {
    if (g_current == this) return;
    // Held weakly through self_, which dies with its world, so a previous world destroyed in the
    // meantime is noticed instead of being pointed to.
    previous_ = g_current ? std::weak_ptr<World*>(g_current->self_) : std::weak_ptr<World*>();
    g_current = this;
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    // The world owns the object; the pointer returned is only borrowed. It stays valid when
    // objects_ grows, because the vector moves the unique_ptr and not the object.
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject* object = objects_.back().get();
    if (parent) object->SetParent(parent, false);
    return object;
}

GameObject* World::Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                               GameObject* parent) {
    if (!prefab) {
        Log::Error("Instantiate: the object template is missing");
        return nullptr;
    }
    // Components registered during the build are queued here. The scope closes after the return
    // value is set, so their Awake runs with parent, position and rotation in place, yet before
    // the caller gets the pointer.
    BuildScope scope(*this);
    GameObject* object = prefab.build(*this);
    if (!object) return nullptr;
    if (parent) object->SetParent(parent, false);
    object->transform().SetPosition(position);
    object->transform().SetRotation(rotation);
    return object;
}

GameObject* World::Instantiate(const Prefab& prefab, GameObject* parent) {
    if (!prefab) {
        Log::Error("Instantiate: the object template is missing");
        return nullptr;
    }
    BuildScope scope(*this);
    GameObject* object = prefab.build(*this);
    if (object && parent) object->SetParent(parent, false);
    return object;
}

// Marks the whole subtree but queues only its top, since the teardown collects the subtree again.
// Destroying a child and then its parent in one frame queues both; TearDownObjects drops the
// repeat.
void World::Destroy(GameObject* object) {
    if (!object || !object->IsAlive() || object->pendingDestroy_) return;
    std::vector<GameObject*> subtree;
    object->CollectSubtree(subtree);
    for (GameObject* o : subtree) {
        o->pendingDestroy_ = true;
        for (auto& c : o->components_) c->pendingDestroy_ = true;
    }
    pendingDestroyObjects_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || !component->IsAlive() || component->pendingDestroy_) return;
    component->pendingDestroy_ = true;
    pendingDestroyComponents_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // A scene load looks at this flag on root objects only, so it is set on the root and the whole
    // tree survives, not just the given object.
    object->root().persistent_ = true;
}

World::BuildScope::BuildScope(World& world) : world_(world) { world_.buildStack_.emplace_back(); }

World::BuildScope::~BuildScope() {
    // The queue is taken off the stack before any Awake runs. Components added by those Awakes
    // then wake at once, or join the enclosing scope if there is one.
    std::vector<Component*> queue = std::move(world_.buildStack_.back());
    world_.buildStack_.pop_back();
    // One Awake may lead to another queued component being freed; its Ref then tests false and it
    // is skipped.
    std::vector<Ref<Component>> refs(queue.begin(), queue.end());
    for (auto& ref : refs) {
        // A component can be queued twice, by its registration and by its object becoming active,
        // so awoken ones are passed over. Those on inactive objects wait for OnBecameActive.
        if (!ref || ref->awoken_ || !ref->gameObject().activeInHierarchy()) continue;
        world_.AwakeComponent(ref.get());
    }
}

// Gives each component a rising index, which later sets the order of Awake on activation and of
// the teardown calls. On an inactive object outside a build scope nothing is called yet.
void World::RegisterComponent(Component* component) {
    component->creationIndex_ = nextCreationIndex_++;
    components_.push_back(component);
    pendingStart_.push_back(component);
    if (!buildStack_.empty())
        buildStack_.back().push_back(component);
    else if (component->gameObject().activeInHierarchy())
        AwakeComponent(component);
}

void World::AwakeComponent(Component* c) {
    if (c->awoken_ || c->pendingDestroy_) return;
    // Set before the call, so an Awake that switches its own object off and on does not run a
    // second time.
    c->awoken_ = true;
    c->Awake();
    // Awake may have disabled, deactivated or destroyed the component, so everything is tested
    // afresh. enabledCalled_ pairs the calls: OnDisable runs only after an OnEnable.
    if (c->IsAlive() && c->enabled_ && !c->pendingDestroy_ && c->gameObject().activeInHierarchy() &&
        !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

// Wakes components that never woke and gives OnEnable to those switched back on, in creation order
// across the subtree. Children that are themselves switched off stay out of the list.
void World::OnBecameActive(GameObject* object) {
    std::vector<GameObject*> subtree;
    object->CollectSubtree(subtree);
    std::vector<Ref<Component>> list;
    for (GameObject* o : subtree)
        if (o->activeInHierarchy())
            for (auto& c : o->components_) list.emplace_back(c.get());
    std::sort(list.begin(), list.end(),
              [](const Ref<Component>& a, const Ref<Component>& b) { return a->creationIndex_ < b->creationIndex_; });
    for (auto& ref : list) {
        if (!ref) continue;
        Component* c = ref.get();
        if (!c->awoken_) {
            if (!buildStack_.empty())
                buildStack_.back().push_back(c);
            else
                AwakeComponent(c);
        } else if (c->enabled_ && !c->enabledCalled_ && c->gameObject().activeInHierarchy()) {
            c->enabledCalled_ = true;
            c->OnEnable();
        }
    }
}

// Tasks are ended for good here: becoming active again brings OnEnable but does not resume them.
// enabledCalled_ is cleared before OnDisable so that a nested deactivation cannot call it twice.
void World::OnBecameInactive(GameObject* object) {
    std::vector<GameObject*> subtree;
    object->CollectSubtree(subtree);
    // Handles: an OnDisable may add components (moving the lists) or free objects.
    std::vector<Ref<Component>> list;
    for (GameObject* o : subtree)
        for (auto& c : o->components_) list.emplace_back(c.get());
    for (auto& ref : list) {
        if (!ref) continue;
        Component* c = ref.get();
        StopTasksOf(*c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
}

void World::SetScreenSize(int width, int height) {
    // A size of 0 by 0 is kept as 1 by 1, so a ratio of the two never divides by zero.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// components_ stays in creation order, so with several matches the oldest wins. The name must be
// equal in full.
Component* World::FindComponentByTypeName(std::string_view typeName, bool includeInactive) const {
    for (Component* c : components_) {
        if (c->pendingDestroy_ || !c->IsAlive()) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        if (c->TypeName() == typeName) return c;
    }
    return nullptr;
}

GameObject* World::FindObject(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->pendingDestroy_ && o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::Frame(float deltaTime) {
    input_.BeginFrame();
    // Game time is scaled and unscaled time is not: a delta of 0.02 at a time scale of 0.5 adds
    // 0.02 to unscaledTime_ and 0.01 to time_.
    unscaledDeltaTime_ = deltaTime;
    unscaledTime_ += static_cast<double>(deltaTime);
    deltaTime_ = deltaTime * timeScale_;
    time_ += static_cast<double>(deltaTime_);
    // Counted up before any step runs, so waits and delayed calls placed during this frame carry
    // its number and are held until a later one.
    ++frameCount_;
    RunStarts();
    RunUpdates();
    RunTasks();
    RunInvokes();
    TearDown();
    if (!pendingScene_.empty()) {
        // Moved out and cleared first: a LoadScene call made while this scene loads is then kept
        // for the end of the next frame and cannot change the name in use.
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        RunLoadScene(name);
    }
}

void World::RunStarts() {
    std::vector<Component*> batch;
    // Swapped out because a Start may create components. Those land in the fresh list and start
    // next frame, while the ones started here still get their Update in this frame.
    batch.swap(pendingStart_);
    std::vector<Component*> keep;
    for (Component* c : batch) {
        if (!c->IsAlive() || c->pendingDestroy_) continue;  // destroyed before its first frame: never starts
        if (c->started_) continue;
        if (!c->awoken_ || !c->enabled_ || !c->gameObject().activeInHierarchy()) {
            // Not awake, disabled or inactive for now: it stays on the list and is looked at again
            // each frame until it can start.
            keep.push_back(c);
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    // Components created during this step follow the ones still waiting, in creation order.
    keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
    pendingStart_.swap(keep);
}

void World::RunUpdates() {
    // The count is fixed beforehand and the list read by index, because an Update may add
    // components, which can move the storage. The newcomers have not started and get no Update
    // this frame.
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (!c->started_ || !c->enabled_ || !c->IsAlive()) continue;
        if (!c->gameObject().activeInHierarchy()) continue;
        c->Update();
    }
}

// ---------------------------------------------------------------------------------------------
// Tasks

TaskHandle World::StartTask(Component& owner, Task task) {
    if (!task.Valid()) return {};
    if (!owner.IsAlive() || owner.leaving_) {
        // Its teardown has begun (a call from an OnDisable or OnDestroy): it is freed right after.
        Log::Warning("StartTask: '" + owner.name() + "' is being destroyed; the task was not started");
        return {};
    }
    if (!owner.gameObject().activeInHierarchy()) {
        Log::Error("StartTask: '" + owner.name() + "' is inactive; the task was not started");
        return {};
    }
    auto state = std::make_shared<TaskState>();
    state->owner = &owner;
    state->ownerLife = owner.LifeToken();
    state->sequence = nextTaskSequence_++;
    // The state now owns the coroutine frame, and the promise holds the state in return. That
    // circle is broken only when EndTask destroys the frame.
    state->root = task.Release();
    state->current = state->root;
    state->root.promise().state = state;
    // Listed before the first run, so a body that deactivates its own object is found by
    // StopTasksOf.
    tasks_.push_back(state);
    Resume(state);
    return TaskHandle{state};
}

void World::Resume(const std::shared_ptr<TaskState>& state) {
    if (!state->ownerLife || !state->ownerLife->alive) {
        // Its component is gone: the body would read freed memory.
        state->stopped = true;
        EndTask(*state);
        return;
    }
    // The old wait is wiped first, because the body sets its next one while it runs.
    state->wait = WaitKind::None;
    state->condition = nullptr;
    // A coroutine may be destroyed only while it is suspended. While this flag is up EndTask does
    // nothing, so a stop from inside is only noted and carried out below.
    state->running = true;
    state->current.resume();
    state->running = false;
    if (state->finished || state->stopped) EndTask(*state);
}

// Callers must hold a shared pointer to the state: destroying the frame drops the promise's own,
// and the state is still written afterwards.
void World::EndTask(TaskState& state) {
    if (state.running) return;  // ends at its next wait
    if (state.root) {
        auto root = state.root;
        // Cleared before the destroy, since destructors in the frame may stop this same task
        // again; the second call then finds no root. Inner tasks being awaited live in the outer
        // frame and go with it.
        state.root = {};
        state.current = {};
        root.destroy();
    }
    if (!state.finished) state.stopped = true;
    tasksDirty_ = true;
}

void World::StopTask(const TaskHandle& handle) {
    if (!handle.state || handle.state->finished) return;
    handle.state->stopped = true;
    EndTask(*handle.state);
}

void World::StopTasksOf(const Component& owner) {
    // Only this owner's tasks are copied (a teardown calls this once per component): ending a task
    // runs destructors that may start or stop others.
    std::vector<std::shared_ptr<TaskState>> mine;
    for (const auto& t : tasks_)
        if (t->owner == &owner && !t->finished && !t->stopped) mine.push_back(t);
    for (auto& t : mine)
        if (!t->finished && !t->stopped) {
            t->stopped = true;
            EndTask(*t);
        }
}

size_t World::RunningTaskCount() const {
    return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) {
        return !t->finished && !t->stopped;
    }));
}

void World::RunTasks() {
    const uint64_t frame = frameCount_;
    // Resumed tasks may start others, which lengthens tasks_, so it is walked by index and the
    // state is held by a copy. New ones are reached too, but their waits belong to this frame and
    // are skipped.
    for (size_t i = 0; i < tasks_.size(); ++i) {
        std::shared_ptr<TaskState> s = tasks_[i];
        if (s->finished || s->stopped || s->running || !s->root) continue;
        if (s->placedFrame >= frame) continue;  // waits placed this frame are due next frame at the earliest
        bool due = false;
        switch (s->wait) {
            case WaitKind::None: break;
            case WaitKind::Frame: due = true; break;
            case WaitKind::Seconds: due = time_ + kTimeEpsilon >= s->wakeTime; break;
            case WaitKind::Until: due = !s->condition || s->condition(); break;
        }
        if (due) Resume(s);
    }
    // Ended tasks are removed only after the loop; erasing during it would shift the indexes and
    // skip tasks.
    CompactTasks();
}

void World::CompactTasks() {
    if (!tasksDirty_) return;
    std::erase_if(tasks_, [](const auto& t) { return (t->finished || t->stopped) && !t->running && !t->root; });
    tasksDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void World::InvokeLater(Component& owner, std::string_view name, float delay) {
    // Negative delays count as zero. With delay 0 in frame 10 the call is due at once by the
    // clock, but placedFrame holds it until frame 11, even if the time scale is 0.
    invokes_.push_back({Ref<Component>(&owner), std::string(name), time_ + std::max(0.0f, delay), frameCount_,
                        nextInvokeSequence_++});
}

// An empty name cancels all of the owner's calls. A call already being made is past nextDue_ and
// is not affected.
void World::CancelInvoke(const Component& owner, std::string_view name) {
    const auto matches = [&](const DelayedCall& d) {
        return d.target.get() == &owner && (name.empty() || d.name == name);
    };
    std::erase_if(invokes_, matches);
    // Calls of this frame not yet made are still waiting, so they can still be called off.
    for (size_t i = nextDue_; i < dueNow_.size(); ++i)
        if (matches(dueNow_[i])) dueNow_[i].cancelled = true;
}

bool World::IsInvoking(const Component& owner, std::string_view name) const {
    const auto matches = [&](const DelayedCall& d) {
        return !d.cancelled && d.target.get() == &owner && d.name == name;
    };
    return std::any_of(invokes_.begin(), invokes_.end(), matches) ||
           std::any_of(dueNow_.begin() + static_cast<std::ptrdiff_t>(std::min(nextDue_, dueNow_.size())),
                       dueNow_.end(), matches);
}

void World::RunInvokes() {
    if (invokes_.empty()) return;
    std::vector<DelayedCall> due;
    std::erase_if(invokes_, [&](DelayedCall& d) {
        // Calls whose component has been freed are dropped here; the teardown does not touch this
        // list.
        if (!d.target) return true;
        if (d.placedFrame >= frameCount_ || time_ + kTimeEpsilon < d.due) return false;
        due.push_back(std::move(d));
        return true;
    });
    // Earliest due time first, and equal times in the order the calls were placed.
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    // Kept where CancelInvoke and IsInvoking see it; calls add to invokes_, never to this list.
    dueNow_ = std::move(due);
    for (nextDue_ = 0; nextDue_ < dueNow_.size();) {
        // The index moves on before the call, so a method that asks IsInvoking about itself does
        // not find the call now running.
        const DelayedCall& d = dueNow_[nextDue_++];
        if (d.cancelled) continue;
        // The call has already left invokes_, so one that falls due while its object is inactive
        // is lost, not postponed. A merely disabled component still gets it.
        if (!d.target || d.target->pendingDestroy_ || !d.target->gameObject().activeInHierarchy()) continue;
        if (!d.target->CallMethod(d.name))
            Log::Error("Invoke: '" + std::string(d.target->TypeName()) + "' has no operation named '" + d.name + "'");
    }
    dueNow_.clear();
    nextDue_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Teardown

void World::TearDown() {
    // OnDisable and OnDestroy may destroy more, so rounds go on until both queues are empty. What
    // is left after 64 rounds stays queued for the next teardown.
    for (int guard = 0; guard < 64; ++guard) {
        if (pendingDestroyObjects_.empty() && pendingDestroyComponents_.empty()) return;
        std::vector<GameObject*> objects;
        objects.swap(pendingDestroyObjects_);
        // Handles: a component may also be on one of the objects, which frees it first.
        std::vector<Ref<Component>> components(pendingDestroyComponents_.begin(), pendingDestroyComponents_.end());
        pendingDestroyComponents_.clear();

        TearDownObjects(objects);

        // Every component gets its farewell calls before any is marked dead, so they can still
        // reach one another in OnDestroy.
        for (auto& ref : components) {
            if (!ref) continue;
            Component* c = ref.get();
            c->leaving_ = true;
            Leave(*c);
        }
        std::vector<Component*> dying;
        for (auto& ref : components)
            if (ref) {
                dying.push_back(ref.get());
                ref->LifeToken()->alive = false;
            }
        if (!dying.empty()) {
            // Must come before the erase below: it reads each component's life through raw
            // pointers, which the erase would leave dangling.
            ForgetDead();
            for (Component* c : dying)
                std::erase_if(c->gameObject_->components_, [c](const auto& p) { return p.get() == c; });
        }
    }
    Log::Error("World: objects kept destroying others during teardown; stopped after 64 rounds");
}

void World::Leave(Component& c) {
    StopTasksOf(c);
    // A component that never woke gets neither OnDisable nor OnDestroy.
    if (!c.awoken_) return;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
    c.OnDestroy();
}

// Same steps as the other Leave, but with the tasks gathered beforehand. For 100 components and
// 200 tasks, that is one pass over the 200 instead of 100 passes.
void World::Leave(Component& c, std::vector<std::shared_ptr<TaskState>>& tasks) {
    // Ending a task runs destructors that may stop others: each is looked at as it comes.
    for (auto& t : tasks)
        if (!t->finished && !t->stopped) {
            t->stopped = true;
            EndTask(*t);
        }
    if (!c.awoken_) return;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
    c.OnDestroy();
}

void World::TearDownObjects(std::vector<GameObject*> roots) {
    // Every object of the subtrees, and whatever the call-ins below hang on them (a child made in
    // OnDestroy, a component added in OnDisable): it all goes together, each part's call-ins once.
    std::vector<GameObject*> all;
    std::unordered_set<const GameObject*> inAll;
    const auto take = [&](GameObject* o) {
        if (inAll.insert(o).second) all.push_back(o);
    };
    for (GameObject* r : roots) {
        if (!r->IsAlive()) continue;
        std::vector<GameObject*> subtree;
        r->CollectSubtree(subtree);
        for (GameObject* o : subtree) take(o);
    }
    if (all.empty()) return;
    std::unordered_set<const Component*> called;
    // Say A's OnDestroy makes a child holding B: round 0 calls A, round 1 finds the child and
    // calls B, round 2 finds nothing new and ends the loop.
    for (int round = 0;; ++round) {
        // The list grows while it is walked, so children of newly taken children are reached in
        // the same pass.
        for (size_t i = 0; i < all.size(); ++i)
            for (GameObject* child : all[i]->children_) take(child);
        std::vector<Component*> comps;
        for (GameObject* o : all) {
            o->pendingDestroy_ = true;
            for (auto& c : o->components_) {
                c->pendingDestroy_ = true;
                if (called.insert(c.get()).second) comps.push_back(c.get());
            }
        }
        if (comps.empty()) break;
        if (round == 64) {
            Log::Error("World: objects kept adding parts while being destroyed; stopped after 64 rounds");
            break;
        }
        // Call-ins in creation order.
        std::sort(comps.begin(), comps.end(),
                  [](Component* a, Component* b) { return a->creationIndex_ < b->creationIndex_; });
        // Set on the whole batch before the first call, so that no OnDisable can start a task on a
        // component whose turn comes later; StartTask refuses it.
        for (Component* c : comps) c->leaving_ = true;
        // No leaving part can start a task now, so the tasks each one owns are known already.
        std::unordered_map<const Component*, std::vector<std::shared_ptr<TaskState>>> owned;
        for (Component* c : comps) owned.emplace(c, std::vector<std::shared_ptr<TaskState>>{});
        for (const auto& t : tasks_) {
            if (t->finished || t->stopped) continue;
            if (auto it = owned.find(t->owner); it != owned.end()) it->second.push_back(t);
        }
        for (Component* c : comps) Leave(*c, owned[c]);
    }
    // Marked dead only after all the calls are over. From here on Refs to these parts test false,
    // though their memory is still there.
    for (GameObject* o : all) {
        o->LifeToken()->alive = false;
        for (auto& c : o->components_) c->LifeToken()->alive = false;
    }
    // A parent still alive is outside this teardown and must not keep a pointer to a freed child.
    for (GameObject* o : all)
        if (o->parent_ && o->parent_->IsAlive()) std::erase(o->parent_->children_, o);
    // Clears the raw pointer lists while the dead can still be read; the next line frees the
    // objects.
    ForgetDead();
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->IsAlive(); });
}

void World::ForgetDead() {
    const auto dead = [](const Object* o) { return !o->IsAlive(); };
    // The generation moves only when at least one component has really left the list.
    if (std::erase_if(components_, dead) > 0) ++removalsGeneration_;
    std::erase_if(pendingStart_, dead);
    std::erase_if(pendingDestroyObjects_, dead);
    std::erase_if(pendingDestroyComponents_, dead);
    // A scope still open turns these raw pointers into Refs when it closes, so a dead one must not
    // stay in its queue.
    for (auto& queue : buildStack_) std::erase_if(queue, dead);
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

bool World::HasScene(const std::string& name) const { return scenes_.count(name) > 0; }

// Only notes the name; the load happens at the end of the frame. With several calls in one frame
// the last valid name wins, and an unknown one leaves the earlier request standing.
void World::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene named '" + name + "'");
        return;
    }
    pendingScene_ = name;
}

// Loads before it returns, so pointers the caller holds to objects that are not persistent are no
// longer valid afterwards.
bool World::LoadSceneNow(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene named '" + name + "'");
        return false;
    }
    RunLoadScene(name);
    return true;
}

// The name must be registered, which both LoadScene and LoadSceneNow check; otherwise at() throws.
void World::RunLoadScene(const std::string& name) {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parent() && !o->persistent_) roots.push_back(o.get());
    TearDownObjects(roots);
    // Handles what was still queued, such as parts of persistent objects marked for destruction,
    // before the new scene is built.
    TearDown();
    activeScene_ = name;
    {
        // The whole scene is built before the first Awake, so an Awake can find objects made later
        // in the builder. sceneLoaded follows once those Awakes are done.
        BuildScope scope(*this);
        scenes_.at(name)(*this);
    }
    sceneLoaded.Invoke(name);
}

// ---------------------------------------------------------------------------------------------
// Static accessors and free functions

float Time::time() { return static_cast<float>(World::Current().time()); }
// At 100000 seconds neighbouring floats are about 0.008 apart, so time() moves in steps of that
// size there, while this one keeps the finer value.
double Time::timeAsDouble() { return World::Current().time(); }
float Time::deltaTime() { return World::Current().deltaTime(); }
float Time::unscaledDeltaTime() { return World::Current().unscaledDeltaTime(); }
uint64_t Time::frameCount() { return World::Current().frameCount(); }
int Screen::width() { return World::Current().screenWidth(); }
int Screen::height() { return World::Current().screenHeight(); }

GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation, GameObject* parent) {
    return World::Current().Instantiate(prefab, position, rotation, parent);
}
// Goes to the object's own world, which need not be the current one; Instantiate above works on
// the current world. Null is ignored.
void Destroy(GameObject* object) {
    if (object) object->world().Destroy(object);
}
void Destroy(Component* component) {
    if (component) component->world().Destroy(component);
}
void DontDestroyOnLoad(GameObject* object) {
    if (object) object->world().DontDestroyOnLoad(object);
}
void LoadScene(const std::string& name) { World::Current().LoadScene(name); }

}  // namespace engine
