// Scene objects and components.
//
// Contract:
//  - A GameObject has a name, a tag, an active flag, a parent and children, a Transform, and owns
//    its Components. The World owns every GameObject; game code holds Ref<T> handles, never raw
//    pointers kept across frames.
//  - Component call-ins: Awake (at creation; inside Instantiate or a scene build, after the whole
//    build, in creation order), OnEnable, Start (before the first Update, see World), Update,
//    OnDisable, OnDestroy (only for components that got Awake).
//  - Ref<T> tests false once its object has been torn down at the end of the frame.
//  - Late-bound calls by operation name go through each class's MethodTable (ENGINE_METHODS).
#pragma once

#include <any>
#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class World;
class GameObject;
class Component;
struct TaskHandle;
class Task;

// Shared flag that outlives its object: the heart of Ref<T>.
struct Life {
    bool alive = true;
};

// Base of everything a Ref can point at.
class Object {
public:
    Object() : life_(std::make_shared<Life>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    const std::shared_ptr<Life>& LifeToken() const { return life_; }
    bool IsAlive() const { return life_->alive; }

private:
    std::shared_ptr<Life> life_;
};

// Weak handle: false once the object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), life_(object ? object->LifeToken() : nullptr) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return (ptr_ && life_->alive) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        assert(get() && "Ref used after its object was destroyed");
        return ptr_;
    }
    T& operator*() const { return *operator->(); }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<const Life> life_;
};

// ---------------------------------------------------------------------------------------------
// Late-bound operations by name.

using MethodArgs = std::vector<std::any>;
using MethodFn = std::function<std::any(Component&, const MethodArgs&)>;

namespace detail {
bool ReportArgumentMismatch(std::string_view name);
template <typename A>
const std::decay_t<A>* ArgAt(const MethodArgs& args, size_t i) {
    if (i >= args.size()) return nullptr;
    return std::any_cast<std::decay_t<A>>(&args[i]);
}
}  // namespace detail

struct MethodEntry {
    std::string name;
    MethodFn fn;
};

namespace detail {
template <typename T, typename R, typename... A, typename F>
MethodEntry MakeMethod(std::string name, F call) {
    std::string label = name;
    return {std::move(name), [call, label](Component& self, const MethodArgs& args) -> std::any {
                auto& target = static_cast<T&>(self);
                return [&]<size_t... I>(std::index_sequence<I...>) -> std::any {
                    std::tuple<const std::decay_t<A>*...> ptrs{ArgAt<A>(args, I)...};
                    const bool ok = (true && ... && (std::get<I>(ptrs) != nullptr));
                    if (!ok) {
                        ReportArgumentMismatch(label);
                        return std::any{};
                    }
                    if constexpr (std::is_void_v<R>) {
                        call(target, *std::get<I>(ptrs)...);
                        return std::any{};
                    } else {
                        return std::any(call(target, *std::get<I>(ptrs)...));
                    }
                }(std::index_sequence_for<A...>{});
            }};
}
}  // namespace detail

// Builds a table entry from a member function of any signature; arguments arrive as std::any.
template <typename T, typename R, typename... A>
MethodEntry Method(std::string name, R (T::*fn)(A...)) {
    return detail::MakeMethod<T, R, A...>(std::move(name), [fn](T& t, const std::decay_t<A>&... a) -> R {
        return (t.*fn)(a...);
    });
}
template <typename T, typename R, typename... A>
MethodEntry Method(std::string name, R (T::*fn)(A...) const) {
    return detail::MakeMethod<T, R, A...>(std::move(name), [fn](T& t, const std::decay_t<A>&... a) -> R {
        return (t.*fn)(a...);
    });
}

class MethodTable {
public:
    MethodTable() = default;
    MethodTable(const MethodTable* parent, std::vector<MethodEntry> entries)
        : parent_(parent), entries_(std::move(entries)) {}
    const MethodFn* Find(std::string_view name) const;

private:
    const MethodTable* parent_ = nullptr;
    std::vector<MethodEntry> entries_;
};

// Inside a component class: the type's name for late-bound look-ups.
#define ENGINE_TYPE(T) \
    std::string_view TypeName() const override { return #T; }

// Inside a component class: its named operations, on top of its base's.
#define ENGINE_METHODS(Base, ...)                                                 \
    const ::engine::MethodTable& Methods() const override {                       \
        static const ::engine::MethodTable table(&Base::Methods(), {__VA_ARGS__}); \
        return table;                                                             \
    }

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

// ---------------------------------------------------------------------------------------------
// Transform: local position, rotation and scale; the world parts are computed through the parents.

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const;

    glm::mat4 LocalMatrix() const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;  // local +z in the world
    glm::vec3 right() const;    // local +x
    glm::vec3 up() const;       // local +y

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;

    // Turns the object so that its +z axis points at the target, with +y as close to up as it can.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0.0f, 1.0f, 0.0f});

private:
    GameObject* owner_;
};

// Rotation helpers in degrees: y turns +z toward +x, applied z, then x, then y.
glm::quat Euler(float xDegrees, float yDegrees, float zDegrees);
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0.0f, 1.0f, 0.0f});

// ---------------------------------------------------------------------------------------------

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    World& world() const;

    // Call-ins.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual std::string_view TypeName() const { return "Component"; }
    virtual const MethodTable& Methods() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool HasStarted() const { return started_; }
    bool HasAwoken() const { return awoken_; }
    uint64_t CreationIndex() const { return creationIndex_; }

    // Late-bound call of one of this component's named operations; nullopt when it has none.
    bool HasMethod(std::string_view name) const { return Methods().Find(name) != nullptr; }
    std::optional<std::any> CallMethod(std::string_view name, const MethodArgs& args = {});

    // Frame tasks owned by this component (see Task.h).
    TaskHandle StartTask(Task task);
    void StopTask(const TaskHandle& handle);
    void StopAllTasks();

    // Calls the named operation of this component after `delay` seconds of game time.
    void Invoke(std::string_view name, float delay);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Convenience look-ups on the same object.
    template <typename T>
    T* GetComponent() const;

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    uint64_t creationIndex_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool pendingDestroy_ = false;
    bool leaving_ = false;  // its teardown call-ins have begun: no new tasks
};

// ---------------------------------------------------------------------------------------------

class GameObject : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string tag;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool IsPendingDestroy() const { return pendingDestroy_; }
    bool IsPersistent() const;

    GameObject* parent() const { return parent_; }
    GameObject& root();
    // Re-parents; with worldPositionStays the object keeps its place in the world.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/'.
    GameObject* FindChild(std::string_view name) const;

    template <typename T, typename... A>
    T* AddComponent(A&&... args);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component of this object that has it.
    void SendMessage(std::string_view name, const MethodArgs& args = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);

private:
    friend class World;
    friend class Component;
    Component* AttachComponent(std::unique_ptr<Component> component);
    void CollectSubtree(std::vector<GameObject*>& out);

    World* world_;
    std::string name_;
    Transform transform_;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------------------------------------

template <typename T, typename... A>
T* GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = component.get();
    AttachComponent(std::move(component));
    return raw;
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->pendingDestroy_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (GameObject* child : children_)
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (GameObject* child : children_)
        for (T* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
