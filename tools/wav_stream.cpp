/*
 * Plays a WAV reader through a plug-in session into a WAV writer on a thread of its own, which the
 * caller joins at once. play reads a block, pads past the input with silent full-length blocks
 * while tail frames remain, and times each modify-samples call. It gathers counts and the peak
 * into the shared report and writes back what the plug-in returned. stream_wav finishes the output
 * only when play reached the end, so an interrupted or failed stream keeps its header's zero
 * sizes.
 */
#include "tools/wav_stream.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tools/os_thread.h"

namespace {

double now_seconds() {
  // Asked of the system once, on the first call.
  static const double ticks_per_second = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / ticks_per_second;
}

void play(plugin_session& session, wav_reader& reader, wav_writer& writer,
          const stream_options& options, stream_report& report) {
  const wav_format& format = reader.format();
  const std::int32_t block_frames = options.block_frames;
  std::vector<std::int16_t> block(static_cast<std::size_t>(block_frames) *
                                  static_cast<std::size_t>(format.channels));
  stream_progress progress;
  // Counts the tail too, so progress reaches 100% only after the last silent block.
  progress.frames_total = reader.frames_in_file() + options.tail_frames;
  const double started = now_seconds();
  std::int64_t tail_left = options.tail_frames;
  for (;;) {
    // Checked before each block, so a stop request still lets the block already written stand.
    if (options.stop != nullptr && options.stop->load()) {
      report.interrupted = true;
      return;
    }
    std::int32_t frames = reader.read(block.data(), block_frames);
    const bool from_input = frames > 0;
    // Past the input: silence, written for as long as the tail lasts.
    std::int32_t keep = frames;
    if (!from_input) {
      if (tail_left <= 0) break;
      std::fill(block.begin(), block.end(), std::int16_t{0});
      // The plug-in always gets a full silent block, but only keep frames are written: a
      // 1000-frame tail with 576-frame blocks writes 576, then 424.
      frames = block_frames;
      keep = static_cast<std::int32_t>(std::min<std::int64_t>(tail_left, block_frames));
      tail_left -= keep;
    }
    const double start = now_seconds();
    std::int32_t returned =
        session.modify_samples(block.data(), frames, 16, format.channels, format.sample_rate);
    const double elapsed = now_seconds() - start;
    report.seconds_in_plugin += elapsed;
    report.longest_block_seconds = std::max(report.longest_block_seconds, elapsed);
    report.frames_given += frames;
    // Compared with the frames handed over, including the full length of silent blocks.
    if (returned != frames) report.counts_matched = false;
    // A player writes what the plug-in says the buffer holds, never beyond it.
    returned = std::clamp(returned, 0, keep);
    // The peak covers only the samples that get written.
    for (std::int32_t k = 0; k < returned * format.channels; ++k) {
      report.peak = std::max(report.peak, std::abs(static_cast<std::int32_t>(block[k])));
    }
    if (!writer.write(block.data(), returned)) {
      report.error = writer.error();
      return;
    }
    ++report.blocks;
    report.frames += returned;
    if (from_input) report.input_frames += returned;
    if (options.progress) {
      progress.frames_done = report.frames;
      progress.seconds_in_plugin = report.seconds_in_plugin;
      progress.seconds_elapsed = now_seconds() - started;
      options.progress(progress);
    }
  }
  report.ok = true;
}

}  // namespace

stream_report stream_wav(plugin_session& session, wav_reader& input, wav_writer& output,
                         const stream_options& options) {
  stream_report report;
  report.channels = input.format().channels;
  report.sample_rate = input.format().sample_rate;
  os_thread playback([&] { play(session, input, output, options, report); });
  playback.join();
  if (report.ok && !output.finish()) {
    report.ok = false;
    report.error = output.error();
  }
  return report;
}
