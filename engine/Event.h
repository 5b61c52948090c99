// Event<Args...>: a multicast list of handlers, called in the order they were added.
//
// A call works on the list as it stood when the call began, so a handler may add or remove
// handlers (itself included) while it runs: additions are heard from the next call on, and a
// handler removed during a call is no longer called by that call. A handler added as
// (object, member function) is removed by the same pair; a lambda is removed by its id.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {


template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = unsigned long;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a free handler; the returned id removes it.
    Id Add(Handler handler) {
        Entry e;
        e.id = ++nextId_;
        e.slot = std::make_shared<Slot>(Slot{std::move(handler), false});
        Modify([&](std::vector<Entry>& list) { list.push_back(std::move(e)); });
        return nextId_;
    }

    // Adds (object, member function); removable by the same pair.
    template <typename T, typename R, typename... P>
    Id Add(T* object, R (T::*method)(P...)) {
        Entry e;
        e.id = ++nextId_;
        e.object = object;
        e.key = KeyOf(method);
        e.slot = std::make_shared<Slot>(Slot{[object, method](Args... args) { (object->*method)(args...); }, false});
        Modify([&](std::vector<Entry>& list) { list.push_back(std::move(e)); });
        return nextId_;
    }

    // Removes the last handler added with this (object, member function) pair, like a delegate.
    template <typename T, typename R, typename... P>
    bool Remove(T* object, R (T::*method)(P...)) {
        const auto key = KeyOf(method);
        bool removed = false;
        Modify([&](std::vector<Entry>& list) {
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                if (it->object == object && it->key == key) {
                    it->slot->removed = true;
                    list.erase(std::next(it).base());
                    removed = true;
                    return;
                }
            }
        });
        return removed;
    }

    bool Remove(Id id) {
        bool removed = false;
        Modify([&](std::vector<Entry>& list) {
            auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; });
            if (it != list.end()) {
                it->slot->removed = true;
                list.erase(it);
                removed = true;
            }
        });
        return removed;
    }

    // Removes every handler bound to this object.
    void RemoveAll(const void* object) {
        Modify([&](std::vector<Entry>& list) {
            std::erase_if(list, [&](Entry& e) {
                if (e.object != object) return false;
                e.slot->removed = true;
                return true;
            });
        });
    }

    void Clear() {
        Modify([](std::vector<Entry>& list) {
            for (auto& e : list) e.slot->removed = true;
            list.clear();
        });
    }

    size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) const {
        std::shared_ptr<const std::vector<Entry>> snapshot = list_;  // the list as it stood when the call began
        if (!snapshot) return;
        for (const auto& e : *snapshot) {
            const auto slot = e.slot;  // keep alive across the call
            if (!slot->removed) slot->fn(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Slot {
        Handler fn;
        bool removed;  // set on removal so a call in progress skips it
    };
    struct Entry {
        Id id = 0;
        const void* object = nullptr;
        Key key{};
        std::shared_ptr<Slot> slot;
    };

    template <typename M>
    static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key), "member function pointer too large");
        Key key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    template <typename F>
    void Modify(F&& change) {
        // Copy on write, only while a call in progress holds the list: it keeps iterating its own
        // snapshot. Otherwise the list changes in place, so a board that subscribes one handler per
        // dinosaur costs time in the count of dinosaurs, not its square.
        if (list_ && list_.use_count() == 1) {
            change(*list_);
            return;
        }
        auto next = list_ ? std::make_shared<std::vector<Entry>>(*list_) : std::make_shared<std::vector<Entry>>();
        change(*next);
        list_ = std::move(next);
    }

    std::shared_ptr<std::vector<Entry>> list_;
    Id nextId_ = 0;
};

}  // namespace engine
