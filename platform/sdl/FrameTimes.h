// FrameTimes: the CPU and wall time of the last kFrames drawn frames, for the stats overlay's
// summary. A fixed ring: a session of any length keeps the same 16 KB, and the count of frames
// drawn goes on past it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {

class FrameTimes {
public:
    static constexpr size_t kFrames = 1024;

    void Add(double cpuMs, double wallMs) {
        cpu_[next_] = cpuMs;
        wall_[next_] = wallMs;
        next_ = (next_ + 1) % kFrames;
        ++count_;
    }
    size_t count() const { return count_; }  // every frame added
    size_t kept() const { return std::min(count_, kFrames); }
    bool empty() const { return count_ == 0; }
    // Medians of the frames kept (the upper one of an even count); 0 when there are none.
    double MedianCpu() const { return Median(cpu_); }
    double MedianWall() const { return Median(wall_); }

private:
    double Median(const std::array<double, kFrames>& ring) const {
        const size_t n = kept();
        if (n == 0) return 0.0;
        std::array<double, kFrames> v = ring;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.begin() + static_cast<std::ptrdiff_t>(n));
        return v[n / 2];
    }

    std::array<double, kFrames> cpu_{}, wall_{};
    size_t next_ = 0;
    size_t count_ = 0;
};

}  // namespace platform
