#pragma once
// Plays a 16-bit WAV file through a plug-in: a playback thread of its own reads
// the file block by block, hands each block to modify-samples and writes what
// comes back, as a player feeds its output. After the file it goes on with
// silent blocks, as a player does before it stops, so that what the plug-in
// still holds comes out.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/plugin_session.h"
#include "tools/wav_file.h"

constexpr std::int32_t default_block_frames = 576;

struct stream_progress {
  std::int64_t frames_done = 0;   // written, input and tail
  std::int64_t frames_total = 0;  // to be written in all
  double seconds_in_plugin = 0;
  double seconds_elapsed = 0;
};

struct stream_options {
  std::int32_t block_frames = default_block_frames;
  // Frames written after the input, from silent blocks of block_frames.
  std::int64_t tail_frames = 0;
  // Set from another thread to end the stream after the block in hand.
  const std::atomic<bool>* stop = nullptr;
  // Called on the playback thread after every block.
  std::function<void(const stream_progress&)> progress;
};

struct stream_report {
  bool ok = false;
  bool interrupted = false;  // stopped before the end; ok is false
  std::string error;
  std::int32_t channels = 0;
  std::int32_t sample_rate = 0;
  std::int64_t blocks = 0;
  std::int64_t frames = 0;        // frames written to the output, input and tail
  std::int64_t input_frames = 0;  // of those, frames of the input
  std::int64_t frames_given = 0;  // frames handed to the plug-in
  double seconds_in_plugin = 0;   // time spent inside modify-samples, all blocks
  double longest_block_seconds = 0;
  std::int32_t peak = 0;       // largest output magnitude
  bool counts_matched = true;  // modify-samples returned every block's frame count
};

// Streams the opened input through the (initialised) session into output in
// blocks of options.block_frames frames; the input's last block may be shorter.
stream_report stream_wav(plugin_session& session, wav_reader& input, wav_writer& output,
                         const stream_options& options);
