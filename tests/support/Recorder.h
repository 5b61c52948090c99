// Records what happened, in order, so a test can check the exact sequence of call-ins or events.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class Recorder {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // Lines starting with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines_)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace testing_support
