/*
 * Judges an impulse file by loading it into the host's own copy of the engine and, when that
 * fails, explains why from the WAV header. judge_impulse parses the header with read_file_at as
 * its reader, checks the RIFF and WAVE tags separately, then calls engine_init and engine_release
 * in turn. The header's figures become the verdict's frame counts. ring_out_frames turns a verdict
 * into the number of frames to play after the input.
 */
#include "tools/impulse_verdict.h"

#include <algorithm>

#include "engine/dsp_monkee.h"
#include "engine/engine.h"
#include "engine/impulse_reader.h"
#include "engine/wav_header.h"
#include "tools/os_text.h"

namespace {

// Reads count bytes at an absolute offset and returns how many were read, or 0 when the seek or
// the read fails. A short read at the file's end is returned as it is.
std::size_t read_file_at(void* file, std::uint32_t offset, unsigned char* out, std::size_t count) {
  DWORD got = 0;
  if (SetFilePointer(static_cast<HANDLE>(file), static_cast<LONG>(offset), nullptr, FILE_BEGIN) ==
          INVALID_SET_FILE_POINTER ||
      !ReadFile(static_cast<HANDLE>(file), out, static_cast<DWORD>(count), &got, nullptr)) {
    return 0;
  }
  return got;
}

std::string refusal_text(const wav_header& header, bool tagged) {
  const std::string takes =
      "; the plug-in takes 16-bit integer or 32-bit float samples, with one or two channels";
  // refusal_of judges the header alone; none means nothing in it was refused, so the engine failed
  // for some reason outside the header.
  const impulse_refusal refusal = refusal_of(header);
  if (refusal == impulse_refusal::none) {
    return "the plug-in's engine could not load it";
  }
  // Without the RIFF tags the figures at the fixed offsets mean nothing to a reader.
  if (!tagged) return "it is not a WAV file" + takes;
  switch (refusal) {
    case impulse_refusal::sample_width:
      return "it has " + std::to_string(header.bits_per_sample) + "-bit samples" + takes;
    case impulse_refusal::channel_count:
      return "it has " + std::to_string(header.channels) + " channels" + takes;
    case impulse_refusal::integer_32_bit:
      return "it has 32-bit integer samples" + takes;
    case impulse_refusal::no_whole_frame:
      return "its data holds no whole frame (a data size of " + std::to_string(header.data_size) +
             " bytes)";
    case impulse_refusal::none:
      break;
  }
  return std::string();
}

}  // namespace

impulse_verdict judge_impulse(const std::string& path, float gain) {
  impulse_verdict verdict;
  // Opened as the engine opens it.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    verdict.reason = "cannot open it: " + system_reason(GetLastError());
    return verdict;
  }
  wav_header header{};
  unsigned char tags[12] = {};
  const bool parsed = parse_wav_header(wav_source{file, read_file_at}, &header);
  // Read after the parse and at an absolute offset, so the parser's reads have no effect on it.
  // Bytes 0 to 3 and 8 to 11 are compared as raw bytes, with no terminating zero.
  const bool tagged = read_file_at(file, 0, tags, sizeof tags) == sizeof tags &&
                      std::equal(tags, tags + 4, "RIFF") && std::equal(tags + 8, tags + 12, "WAVE");
  // Taken before the handle closes. Only the low 32 bits are asked for, and INVALID_FILE_SIZE
  // marks a failure.
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  if (!parsed) {
    verdict.reason = "it is not a WAV file (shorter than a WAV header)";
    return verdict;
  }

  // The engine is released again at once; only whether init returned 0 is kept.
  verdict.usable = engine_init(gain, path.c_str()) == 0;
  engine_release();
  if (!verdict.usable) {
    verdict.reason = refusal_text(header, tagged);
    return verdict;
  }
  // Bytes per frame: 16-bit stereo gives 2 × 2 = 4.
  const std::int64_t frame_bytes = std::int64_t{header.bits_per_sample / 8} * header.channels;
  // A file size that is unknown, or smaller than the data offset, counts as no data.
  const std::int64_t data_bytes =
      size == INVALID_FILE_SIZE || size < header.data_offset ? 0 : size - header.data_offset;
  verdict.sample_rate = header.sample_rate;
  verdict.frames_promised = wav_frame_count(header);
  // The header may promise more than the file holds. A data size of 40000 bytes with 4-byte frames
  // promises 10000 frames, but if only 20000 bytes follow the offset, frames_in_file is 5000.
  verdict.frames_in_file = static_cast<std::int32_t>(
      std::min<std::int64_t>(verdict.frames_promised, data_bytes / frame_bytes));
  // The engine uses at most max_impulse_frames of what the header promises.
  verdict.frames = std::min(verdict.frames_promised, max_impulse_frames);
  return verdict;
}

std::int64_t ring_out_frames(const impulse_verdict& impulse) {
  // The last input frame's reverb lasts frames - 1 frames beyond it.
  const std::int64_t reverb = impulse.usable && impulse.frames > 0 ? impulse.frames - 1 : 0;
  // For example, a 48000-frame impulse adds 47999 frames of reverb to the limiter's delay.
  return reverb + limiter_delay_frames;
}
