// AudioLibrary: the clips the game asks for by name. The app fills it at start-up with the
// synthesized sounds; a name nobody registered gets a short silent clip, so a scene always has a
// real clip with a length to play (headless runs and tests included).
#pragma once

#include <memory>
#include <string>

#include "engine/Audio.h"

namespace engine {

class AudioLibrary {
public:
    static void Register(const std::string& name, std::shared_ptr<AudioClip> clip);
    static std::shared_ptr<AudioClip> Find(const std::string& name);  // null when not registered
    // The registered clip, or a silent stand-in of the given length (made once per name).
    static std::shared_ptr<AudioClip> Get(const std::string& name, float placeholderSeconds = 0.25f);
    static void Clear();
};

}  // namespace engine
