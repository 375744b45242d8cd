/*
 * Formats a stream_progress as one terminal line and rewrites it in place with a carriage return.
 * Calls less than a quarter second apart by elapsed time are skipped. width_ keeps the last line's
 * length, so the next line or clear() can blank what is left over.
 */
#include "tools/progress_line.h"

#include <string>

namespace {

std::string minutes_and_seconds(double seconds) {
  // Rounds to the nearest second, so 59.6 gives 60 and prints "1:00"; negative or zero prints
  // "0:00".
  const long whole = seconds > 0 ? static_cast<long>(seconds + 0.5) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

void progress_line::show(const stream_progress& progress) {
  // shown_at_ starts at -1, so the first call always prints.
  if (shown_at_ >= 0 && progress.seconds_elapsed - shown_at_ < 0.25) return;
  shown_at_ = progress.seconds_elapsed;
  const double done = progress.frames_total > 0 ? static_cast<double>(progress.frames_done) /
                                                      static_cast<double>(progress.frames_total)
                                                : 1.0;
  // Extrapolates from the pace so far: 30 s elapsed at 25% done gives 30 × 0.75 / 0.25 = 90 s
  // left.
  const double left = done > 0 ? progress.seconds_elapsed * (1 - done) / done : 0;
  std::string text = std::to_string(static_cast<int>(done * 100)) + "% done, " +
                     minutes_and_seconds(progress.seconds_elapsed) + " elapsed, about " +
                     minutes_and_seconds(left) + " left";
  if (progress.seconds_in_plugin > 0 && sample_rate_ > 0) {
    char factor[64];
    std::snprintf(
        factor, sizeof factor, ", %.2f times real time",
        static_cast<double>(progress.frames_done) / sample_rate_ / progress.seconds_in_plugin);
    text += factor;
  }
  // Spaces cover the end of a longer line before.
  std::fprintf(terminal_, "\r%-*s", width_, text.c_str());
  std::fflush(terminal_);
  width_ = static_cast<int>(text.size());
}

void progress_line::clear() {
  if (width_ == 0) return;
  std::fprintf(terminal_, "\r%*s\r", width_, "");
  std::fflush(terminal_);
  width_ = 0;
}
