#pragma once
// What this plug-in makes of an impulse file, taken from its own engine built
// into the host: whether it loads the file, and, when it does not, why. Also
// how long after its input the plug-in's output still sounds.
#include <cstdint>
#include <string>

struct impulse_verdict {
  bool usable = false;
  std::string reason;  // why not, when not usable
  std::int32_t sample_rate = 0;
  std::int32_t frames = 0;           // the frames the engine uses
  std::int32_t frames_promised = 0;  // the frames the header gives
  std::int32_t frames_in_file = 0;   // of those, the frames the file holds
};

// Loads the impulse at path (in the system's ANSI code page, as the plug-in
// takes it) with gain into the host's own engine, the way the plug-in's init
// does, and reads its header for the reason and the figures.
impulse_verdict judge_impulse(const std::string& path, float gain);

// The frames to play after the input for everything to come out: the
// limiter's look-ahead and the whole reverb of the last input frame, which
// lasts the impulse's length less one frame.
std::int64_t ring_out_frames(const impulse_verdict& impulse);
