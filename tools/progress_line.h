#pragma once
// One line on a terminal that a long run rewrites in place: the share done,
// the time taken and the time left, and the real-time factor so far.
#include <cstdint>
#include <cstdio>

#include "tools/wav_stream.h"

class progress_line {
 public:
  progress_line(std::FILE* terminal, std::int32_t sample_rate)
      : terminal_(terminal), sample_rate_(sample_rate) {}

  // Rewrites the line, at most four times a second.
  void show(const stream_progress& progress);
  // Blanks the line, so that what follows starts on a clean one.
  void clear();

 private:
  std::FILE* terminal_;
  std::int32_t sample_rate_;
  double shown_at_ = -1;
  int width_ = 0;
};
