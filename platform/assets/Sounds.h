// The game's sounds, synthesized by code at start-up: the same samples every run.
//
//   effects   "pop" (a dinosaur sets off), "error" (it cannot), "bloop1" (tap to start),
//             "bloop2" (a jump into the portal), "bloop3" (a ship departs)
//   popups    "win" (fanfare), "lose" (a sad slide), "thud" (a popup lands), "tap" (a button)
//   music     "bgm1".."bgm4": four short loops, each a whole number of bars so it repeats seamlessly
//
// Mono, 22050 Hz, samples in -1..1.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Audio.h"

namespace assets {

inline constexpr int kSoundRate = 22050;

// Every clip name, effects first, then popups, then music.
const std::vector<std::string>& ClipNames();
bool IsMusic(std::string_view name);

// A fresh clip of the named sound, or null for an unknown name.
std::shared_ptr<engine::AudioClip> MakeClip(std::string_view name);

// Synthesizes every clip once (in parallel) and registers it in engine::AudioLibrary under its name,
// so the game finds it with AudioLibrary::Get(name). Call it before scenes are built: a name asked
// for earlier got a silent stand-in that a source may keep. Calling it again puts back only clips
// the library lost (after AudioLibrary::Clear) and never replaces a clip a source may hold.
void RegisterClips();
// Synthesizes one clip that RegisterClips would still have to make; true once none is left. A page
// with one thread makes its sounds this way, a clip a frame, so it never stops answering for long.
bool MakeNextClip();

}  // namespace assets
