// FrameTimes: the CPU and wall time of the last kFrames drawn frames, for the stats overlay's
// summary. A fixed ring: a session of any length keeps the same 16 KB, and the count of frames
// drawn goes on past it.
// FrameTimesFile: every frame's times written as they come, one line a frame, for --frame-times;
// nothing is kept in memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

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

class FrameTimesFile {
public:
    FrameTimesFile() = default;
    FrameTimesFile(const FrameTimesFile&) = delete;
    FrameTimesFile& operator=(const FrameTimesFile&) = delete;
    ~FrameTimesFile() { Close(); }

    // False when the file cannot be made; the old one, if any, is then left as it was.
    bool Open(const std::string& path) {
        Close();
        file_ = std::fopen(path.c_str(), "w");
        if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);  // a write to the disk every thousand frames or so
        ok_ = file_ != nullptr;
        return ok_;
    }
    bool IsOpen() const { return file_ != nullptr; }
    void Add(long long frame, double wallMs, double cpuMs) {
        if (file_ && std::fprintf(file_, "%lld %.3f %.3f\n", frame, wallMs, cpuMs) < 0) ok_ = false;
    }
    // True when every line reached the file.
    bool Close() {
        if (!file_) return ok_;
        if (std::fclose(file_) != 0) ok_ = false;
        file_ = nullptr;
        return ok_;
    }

private:
    std::FILE* file_ = nullptr;
    bool ok_ = false;
};

}  // namespace platform
