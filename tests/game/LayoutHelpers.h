// Shared by the layout tests: the seven window shapes, rectangle checks, and the screen box of a
// piece measured with the model the window draws.
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <glm/glm.hpp>

#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/World.h"
#include "engine/ui/Rect.h"
#include "platform/assets/Models.h"

namespace layout_test {

using engine::Rect;

struct Screen {
    int width;
    int height;
};
inline const Screen kScreens[] = {{540, 960}, {1280, 720}, {1920, 1080}, {1024, 768}, {3840, 2160}, {360, 640}, {720, 1600}};

inline std::string ScreenName(const Screen& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

inline bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}
inline std::string Show(const Rect& r) {
    std::ostringstream out;
    out << "[" << r.xMin() << ".." << r.xMax() << " x " << r.yMin() << ".." << r.yMax() << "]";
    return out.str();
}

// The screen box of a model-space box placed by a world matrix.
inline Rect Project(const engine::Camera& camera, const glm::mat4& toWorld, glm::vec3 lo, glm::vec3 hi) {
    glm::vec2 a(INFINITY), b(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const glm::vec2 p(camera.WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(corner, 1.0f))));
        a = glm::min(a, p);
        b = glm::max(b, p);
    }
    return Rect::FromMinMax(a, b);
}

inline const assets::Model& ModelOf(const engine::GameObject& object) {
    const auto* mesh = object.GetComponent<engine::MeshRenderer>();
    return assets::ModelLibrary::FindOrBox(mesh ? mesh->mesh : std::string());
}
inline Rect ScreenBoxOf(const engine::Camera& camera, const engine::GameObject& object) {
    const assets::Model& model = ModelOf(object);
    return Project(camera, object.transform().localToWorldMatrix(), model.boundsMin, model.boundsMax);
}

}  // namespace layout_test
