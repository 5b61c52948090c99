// Engine hot paths: one headless frame of a busy scene, and ray casts over a full board.
//
//   BM_Frame      1,000 components, each with an Update and a running frame task (one-frame waits,
//                 a short timed wait every few frames), plus 100 raises of an Event<int> with five
//                 handlers per frame. One World::Frame(1/60) per iteration. Goal: under 0.2 ms.
//   BM_Raycast    500 box colliders on a 25 x 20 board, random rays from above that hit it.
//   BM_Teardown   destroying those 1,000 walkers (and their tasks) at the end of one frame, as a scene
//                 load does.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/Event.h"
#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

class Walker : public Component {
public:
    void Start() override { StartTask(Walk()); }
    void Update() override { transform().localPosition.x += speed * kStep; }

    Task Walk() {
        for (int n = 1;; ++n) {
            co_await NextFrame();
            ++steps;
            if (n % 8 == 0) co_await Seconds(0.05f);
        }
    }

    float speed = 0.5f;
    int steps = 0;
};

class Listener : public Component {
public:
    void OnScore(int value) { total += value; }
    long total = 0;
};

class Announcer : public Component {
public:
    void Update() override {
        for (int i = 0; i < 100; ++i) scored.Invoke(i);
    }
    Event<int> scored;
};

void BM_Frame(benchmark::State& state) {
    World world;
    for (int i = 0; i < 1000; ++i) {
        GameObject* o = world.CreateObject("walker");
        o->AddComponent<Walker>()->speed = 0.001f * static_cast<float>(i);
    }
    auto* announcer = world.CreateObject("announcer")->AddComponent<Announcer>();
    std::vector<Listener*> listeners;
    for (int i = 0; i < 5; ++i) {
        auto* l = world.CreateObject("listener")->AddComponent<Listener>();
        announcer->scored.Add(l, &Listener::OnScore);
        listeners.push_back(l);
    }
    for (int i = 0; i < 120; ++i) world.Frame(kStep);  // every Start done, tasks in their rhythm

    for (auto _ : state) world.Frame(kStep);

    if (world.RunningTaskCount() != 1000) state.SkipWithError("frame tasks ended early");
    benchmark::DoNotOptimize(listeners.front()->total);
    state.counters["tasks"] = static_cast<double>(world.RunningTaskCount());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    World world;
    GameObject* board = world.CreateObject("board");
    board->transform().localPosition = {-12.5f, 0.0f, 0.0f};
    constexpr int kColumns = 25;
    constexpr int kRows = 20;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            GameObject* cell = world.CreateObject("cell", board);
            cell->transform().localPosition = {x + 0.5f, 0.1f, -(y + 0.5f)};
            auto* box = cell->AddComponent<BoxCollider>();
            box->size = {0.95f, 0.2f, 0.95f};
        }

    // From a camera-like spot above and behind the board, aimed at random points on it.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-12.5f, 12.5f);
    std::uniform_real_distribution<float> along(-20.0f, 0.0f);
    std::vector<Ray> rays;
    const glm::vec3 eye{0.0f, 18.0f, 6.0f};
    for (int i = 0; i < 1024; ++i) {
        const glm::vec3 target{across(random), 0.2f, along(random)};
        rays.push_back(Ray{eye, glm::normalize(target - eye)});
    }

    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += Physics::Raycast(rays[i++ & 1023], hit) ? 1 : 0;
        benchmark::DoNotOptimize(hit.distance);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

void BM_Teardown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        std::vector<GameObject*> walkers;
        for (int i = 0; i < 1000; ++i) {
            walkers.push_back(world->CreateObject("walker"));
            walkers.back()->AddComponent<Walker>();
        }
        world->Frame(kStep);
        for (GameObject* o : walkers) world->Destroy(o);
        state.ResumeTiming();

        world->Frame(kStep);

        state.PauseTiming();
        if (world->RunningTaskCount() != 0) state.SkipWithError("tasks outlived their objects");
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Teardown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
