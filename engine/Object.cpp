/*
 * Implements the scene tree: transforms computed through parents, component enabling, and calls by
 * operation name. World-space values are not cached; each query walks from an object up to its
 * root, so a change to a parent shows at once in its descendants. Calls by name look up a
 * component's method table, then the tables of its base classes. Changes of active state are
 * worked out here by comparing the state in the hierarchy before and after, and the World is told
 * only when it flips. Tasks and delayed calls are forwarded to the World with the component as
 * owner.
 */
#include "engine/Object.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace detail {
// The false result is ignored by the method wrapper, which returns an empty std::any instead.
// CallMethod therefore yields nullopt only for an unknown name, and an engaged optional for
// mismatched arguments.
bool ReportArgumentMismatch(std::string_view name) {
    Log::Error(std::string("Late-bound call ") + std::string(name) + ": arguments do not match the operation");
    return false;
}
}  // namespace detail

// Own entries are searched before the parent's, so a derived class hides a base operation of the
// same name. The returned pointer refers into the table and must not outlive it.
const MethodFn* MethodTable::Find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e.fn;
    return parent_ ? parent_->Find(name) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Transform

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::LocalMatrix() const {
    // Each step multiplies on the right, so a point is scaled first, then rotated, then moved.
    // With scale 2, no rotation and position (5,0,0), the point (1,0,0) maps to (7,0,0).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::localToWorldMatrix() const {
    const Transform* p = parent();
    return p ? p->localToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    const Transform* p = parent();
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

glm::quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    const Transform* p = parent();
    // Solves parentRotation * local = world for local; normalizing keeps rounding errors from
    // building up in the stored quaternion.
    localRotation = p ? glm::normalize(glm::inverse(p->rotation()) * world) : world;
}

// Multiplies scales per axis and ignores rotations, so under a rotated, unevenly scaled parent it
// only approximates the real stretch.
glm::vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * localScale : localScale;
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return rotation() * local; }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 dir = target - position();
    // Closer than 1e-6 units there is no usable direction to normalize, so the rotation stays as
    // it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(LookRotation(dir, worldUp));
}

glm::quat Euler(float x, float y, float z) {
    const glm::quat qy = glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0));
    const glm::quat qx = glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::quat LookRotation(const glm::vec3& forwardIn, const glm::vec3& upIn) {
    const glm::vec3 f = glm::normalize(forwardIn);
    glm::vec3 r = glm::cross(upIn, f);
    // The cross product vanishes when up is parallel to f. For f = (0,1,0) the fallback gives r =
    // (-1,0,0) and then u = (0,0,1). If f lies along z, that fallback vanishes too and the x axis
    // is used.
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight along up: pick any right angle.
        r = glm::cross(glm::vec3(0, 0, 1), f);
        if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in the world
    return glm::normalize(glm::quat_cast(m));
}

// ---------------------------------------------------------------------------------------------
// Component

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
World& Component::world() const { return gameObject_->world(); }

const MethodTable& Component::Methods() const {
    static const MethodTable empty;
    return empty;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Before Awake or while inactive only the flag changes; no call-in runs from here.
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    if (value) {
        // Set before the call so that an OnEnable which disables its own component still gets the
        // matching OnDisable.
        enabledCalled_ = true;
        OnEnable();
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

std::optional<std::any> Component::CallMethod(std::string_view name, const MethodArgs& args) {
    const MethodFn* fn = Methods().Find(name);
    if (!fn) return std::nullopt;
    return (*fn)(*this, args);
}

TaskHandle Component::StartTask(Task task) { return world().StartTask(*this, std::move(task)); }
void Component::StopTask(const TaskHandle& handle) { world().StopTask(handle); }
void Component::StopAllTasks() { world().StopTasksOf(*this); }
void Component::Invoke(std::string_view name, float delay) { world().InvokeLater(*this, name, delay); }
void Component::CancelInvoke(std::string_view name) { world().CancelInvoke(*this, name); }
void Component::CancelInvoke() { world().CancelInvoke(*this, {}); }
bool Component::IsInvoking(std::string_view name) const { return world().IsInvoking(*this, name); }

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

// Only the root's flag counts; a child's own flag has no effect while it has a parent.
bool GameObject::IsPersistent() const {
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->persistent_;
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    const bool wasActive = activeInHierarchy();
    active_ = active;
    const bool isActive = activeInHierarchy();
    if (wasActive && !isActive) world_->OnBecameInactive(this);
    if (!wasActive && isActive) world_->OnBecameActive(this);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so this also refuses making an object its own
    // parent. It runs before anything changes, since a cycle would make every walk up the parents
    // endless.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::Error("SetParent: '" + name_ + "' cannot become a child of its own child");
            return;
        }
    // Captured before relinking, because these values are computed through the old parent.
    const glm::vec3 worldPos = transform_.position();
    const glm::quat worldRot = transform_.rotation();
    const glm::vec3 worldScale = transform_.lossyScale();
    const bool wasActive = activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        transform_.SetPosition(worldPos);
        transform_.SetRotation(worldRot);
        const glm::vec3 ps = parent_ ? parent_->transform_.lossyScale() : glm::vec3(1.0f);
        // Divides by the parent's magnitude and puts its sign back: world 6 under parent -2 gives
        // -3. A zero parent scale gives 0, as sign(0) is 0, rather than a division by zero.
        transform_.localScale = worldScale / glm::max(glm::abs(ps), glm::vec3(1e-20f)) * glm::sign(ps);
    }
    const bool isActive = activeInHierarchy();
    if (wasActive && !isActive) world_->OnBecameInactive(this);
    if (!wasActive && isActive) world_->OnBecameActive(this);
}

GameObject* GameObject::FindChild(std::string_view name) const {
    const auto slash = name.find('/');
    const std::string_view head = name.substr(0, slash);
    for (GameObject* child : children_) {
        if (child->pendingDestroy_ || child->name_ != head) continue;
        if (slash == std::string_view::npos) return child;
        // A failed descent moves on to the next sibling, so "a/b" is found even when the first
        // child named "a" has no "b".
        if (GameObject* found = child->FindChild(name.substr(slash + 1))) return found;
    }
    return nullptr;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    for (const auto& c : components_)
        if (!c->pendingDestroy_ && c->TypeName() == typeName) return c.get();
    return nullptr;
}

void GameObject::SendMessage(std::string_view name, const MethodArgs& args, SendMessageOptions options) {
    bool received = false;
    // Snapshot: a receiver may add components.
    std::vector<Ref<Component>> targets;
    for (const auto& c : components_) targets.emplace_back(c.get());
    for (auto& ref : targets) {
        // Checked again just before each call, as an earlier receiver may have destroyed this
        // component.
        if (!ref || ref->pendingDestroy_) continue;
        if (const MethodFn* fn = ref->Methods().Find(name)) {
            received = true;
            (*fn)(*ref, args);
        }
    }
    if (!received && options == SendMessageOptions::RequireReceiver)
        Log::Error("SendMessage " + std::string(name) + " has no receiver on '" + name_ + "'");
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Must precede RegisterComponent: the component reaches its object, transform and world
    // through this pointer.
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    world_->RegisterComponent(raw);
    return raw;
}

// Appends parents before their children, without clearing out first.
void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (GameObject* child : children_) child->CollectSubtree(out);
}

}  // namespace engine
