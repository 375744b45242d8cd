/*
 * Reads and writes WAV files through little-endian byte helpers. wav_reader opens a file by its
 * wide name, walks the RIFF chunks up to "data" and then reads whole frames. wav_writer writes a
 * header whose sizes are zero, appends frames, and on finish() seeks back and rewrites the header
 * with the counted size, so finish() comes last and the stream must be seekable. wav_file_bytes
 * builds a whole file in memory for the write helpers, and read_pcm16_wav reads through
 * wav_reader.
 */
#include "tools/wav_file.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/win32.h"
#include "tools/os_text.h"

namespace {

constexpr std::uint16_t format_pcm = 1;
constexpr std::uint16_t format_float = 3;

std::uint16_t get_u16(const unsigned char* p) {
  // Low byte first: bytes 0x44, 0xAC give 0xAC44, which is 44100.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put_u16(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

void put_u32(unsigned char* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

void fill_header(unsigned char (&header)[44], std::uint16_t format_code, const wav_format& format,
                 std::uint32_t data_bytes) {
  // Bytes per frame: stereo at 16 bits gives 2 × 16 / 8 = 4, and the byte rate below is 44100 × 4
  // = 176400.
  const std::uint32_t block_align =
      static_cast<std::uint32_t>(format.channels * format.bits_per_sample / 8);
  std::memcpy(header, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus the
  // data.
  put_u32(header + 4, 36 + data_bytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  // A 16-byte fmt body, the plain form with no extension field.
  put_u32(header + 16, 16);
  put_u16(header + 20, format_code);
  put_u16(header + 22, static_cast<std::uint32_t>(format.channels));
  put_u32(header + 24, static_cast<std::uint32_t>(format.sample_rate));
  put_u32(header + 28, static_cast<std::uint32_t>(format.sample_rate) * block_align);
  put_u16(header + 32, block_align);
  put_u16(header + 34, static_cast<std::uint32_t>(format.bits_per_sample));
  std::memcpy(header + 36, "data", 4);
  put_u32(header + 40, data_bytes);
}

}  // namespace

wav_reader::~wav_reader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool wav_reader::open(const std::string& path) { return open(wide_from_ansi(path)); }

bool wav_reader::open(const std::wstring& wide_path) {
  const std::string path = utf8_from_wide(wide_path);
  // By its wide name, so that any path opens, whatever the code page.
  HANDLE handle = CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error_ = "cannot open " + path + ": " + system_reason(GetLastError());
    return false;
  }
  // On success the descriptor owns the handle, and after _fdopen the FILE owns the descriptor.
  // That is why each failure path closes just one of them.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  file_ = descriptor >= 0 ? _fdopen(descriptor, "rb") : nullptr;
  if (file_ == nullptr) {
    if (descriptor >= 0)
      _close(descriptor);
    else
      CloseHandle(handle);
    error_ = "cannot open " + path + ": " + errno_reason(errno);
    return false;
  }
  // "RIFF", a 32-bit size that is not checked, then "WAVE".
  unsigned char riff[12];
  if (std::fread(riff, 1, sizeof riff, file_) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    error_ = path + " is not a WAV file";
    return false;
  }
  bool have_format = false;
  // Each chunk is a 4-byte id and a 32-bit size, with its body padded to an even length. The loop
  // ends only at "data" or an error.
  for (;;) {
    unsigned char chunk[8];
    if (std::fread(chunk, 1, sizeof chunk, file_) != sizeof chunk) {
      error_ = path + " has no data chunk";
      return false;
    }
    const std::uint32_t size = get_u32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < sizeof fmt || std::fread(fmt, 1, sizeof fmt, file_) != sizeof fmt) {
        error_ = path + " has a short fmt chunk";
        return false;
      }
      const std::uint16_t code = get_u16(fmt);
      format_.channels = get_u16(fmt + 2);
      format_.sample_rate = static_cast<std::int32_t>(get_u32(fmt + 4));
      // Only the code, channels, rate and bits are read; block align and byte rate at offsets 12
      // and 8 are taken on trust.
      format_.bits_per_sample = get_u16(fmt + 14);
      // WAVE_FORMAT_EXTENSIBLE (0xFFFE) carries PCM too; its sub-format is not checked.
      if ((code != format_pcm && code != 0xFFFE) || format_.bits_per_sample != 16 ||
          (format_.channels != 1 && format_.channels != 2)) {
        error_ = path + " is not 16-bit PCM with 1 or 2 channels";
        return false;
      }
      have_format = true;
      // Sizes are unsigned 32-bit: a long would turn the largest backwards.
      if (_fseeki64(file_, std::int64_t{size} - 16 + (size & 1), SEEK_CUR) != 0) {
        error_ = path + " is cut short";
        return false;
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) {
        error_ = path + " has its data before its format";
        return false;
      }
      // Only 16-bit input is accepted, so a frame is 2 bytes per channel.
      const std::int64_t frame_bytes = 2 * format_.channels;
      // The bytes really left after the chunk header, which can be fewer than the header's size
      // claims.
      const std::int64_t data_bytes = _filelengthi64(_fileno(file_)) - _ftelli64(file_);
      // A stereo data size of 1000 gives 250 frames; with only 600 bytes left in the file,
      // frames_in_file_ is 150.
      total_frames_ = size / frame_bytes;
      frames_in_file_ = data_bytes > 0 ? std::min(total_frames_, data_bytes / frame_bytes) : 0;
      // The count starts from the header's promise; a short read in read() ends it early.
      frames_left_ = total_frames_;
      return true;
    } else if (_fseeki64(file_, std::int64_t{size} + (size & 1), SEEK_CUR) != 0) {
      error_ = path + " is cut short";
      return false;
    }
  }
}

std::int32_t wav_reader::read(std::int16_t* samples, std::int32_t frames) {
  if (file_ == nullptr || frames <= 0 || frames_left_ <= 0) return 0;
  // Capped at the frames the data chunk promises, so reading never runs into any chunk after it.
  const std::int64_t wanted = frames < frames_left_ ? frames : frames_left_;
  // Little-endian on disk and in memory on every Windows system.
  const std::size_t got = std::fread(samples, 2 * static_cast<std::size_t>(format_.channels),
                                     static_cast<std::size_t>(wanted), file_);
  // A short read zeroes the count, so the next call returns 0 even if the header promised more.
  frames_left_ = got == static_cast<std::size_t>(wanted) ? frames_left_ - wanted : 0;
  return static_cast<std::int32_t>(got);
}

bool wav_writer::check(bool done) {
  // Keeps the first failure only, reading errno right after the stdio call that failed.
  if (!done && error_.empty()) error_ = file_ == nullptr ? "no file to write" : errno_reason(errno);
  return error_.empty();
}

bool wav_writer::open(std::FILE* stream, const wav_format& format) {
  file_ = stream;
  format_ = format;
  // The output is always 16-bit, whatever bits the caller's format says.
  format_.bits_per_sample = 16;
  frames_written_ = 0;
  error_.clear();
  unsigned char header[44];
  fill_header(header, format_pcm, format_, 0);
  // The sizes stay zero until finish() rewrites this header.
  return check(file_ != nullptr && std::fwrite(header, 1, sizeof header, file_) == sizeof header);
}

bool wav_writer::write(const std::int16_t* samples, std::int32_t frames) {
  if (file_ == nullptr || !error_.empty()) return false;
  if (frames <= 0) return true;
  const std::size_t written = std::fwrite(samples, 2 * static_cast<std::size_t>(format_.channels),
                                          static_cast<std::size_t>(frames), file_);
  frames_written_ += static_cast<std::int64_t>(written);
  return check(written == static_cast<std::size_t>(frames));
}

bool wav_writer::finish() {
  if (file_ == nullptr || !error_.empty()) return false;
  const std::int64_t data_bytes = frames_written_ * 2 * format_.channels;
  // RIFF size is 36 + data and must fit in 32 bits, so data may be at most 0xFFFFFFFF − 36 bytes.
  if (data_bytes > 0xFFFFFFFFll - 36) {
    error_ = "more audio than a WAV file holds";
    return false;
  }
  unsigned char header[44];
  fill_header(header, format_pcm, format_, static_cast<std::uint32_t>(data_bytes));
  // The flush makes buffered write failures show up here instead of at the owner's close.
  return check(std::fseek(file_, 0, SEEK_SET) == 0 &&
               std::fwrite(header, 1, sizeof header, file_) == sizeof header &&
               std::fflush(file_) == 0);
}

std::vector<unsigned char> wav_file_bytes(const wav_format& format, const void* data,
                                          std::uint32_t data_bytes) {
  unsigned char header[44];
  // 32 bits is written with format code 3 (float); any other width is written with code 1 (PCM).
  fill_header(header, format.bits_per_sample == 32 ? format_float : format_pcm, format, data_bytes);
  std::vector<unsigned char> bytes(sizeof header + data_bytes);
  std::memcpy(bytes.data(), header, sizeof header);
  if (data_bytes > 0) std::memcpy(bytes.data() + sizeof header, data, data_bytes);
  return bytes;
}

namespace {

bool write_whole_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked as well, since buffered bytes may first fail to reach the file at close.
  return std::fclose(file) == 0 && written;
}

}  // namespace

bool write_pcm16_wav(const std::string& path, std::int32_t channels, std::int32_t sample_rate,
                     const std::vector<std::int16_t>& samples) {
  const wav_format format{channels, sample_rate, 16};
  return write_whole_file(
      path, wav_file_bytes(format, samples.data(), static_cast<std::uint32_t>(samples.size() * 2)));
}

bool write_float_wav(const std::string& path, std::int32_t channels, std::int32_t sample_rate,
                     const std::vector<float>& samples) {
  const wav_format format{channels, sample_rate, 32};
  return write_whole_file(
      path, wav_file_bytes(format, samples.data(), static_cast<std::uint32_t>(samples.size() * 4)));
}

bool read_pcm16_wav(const std::string& path, wav_format& format,
                    std::vector<std::int16_t>& samples) {
  wav_reader reader;
  if (!reader.open(path)) return false;
  format = reader.format();
  // Sized for the header's promised frames, then shrunk below to what was really read.
  samples.assign(static_cast<std::size_t>(reader.total_frames() * format.channels), 0);
  const std::int64_t frames = reader.total_frames();
  std::int64_t done = 0;
  while (done < frames) {
    // Reads in pieces of 1 << 20 = 1048576 frames, so each count fits the 32-bit frames argument
    // of read().
    const std::int64_t chunk = frames - done < (1 << 20) ? frames - done : (1 << 20);
    const std::int32_t got =
        reader.read(samples.data() + done * format.channels, static_cast<std::int32_t>(chunk));
    if (got <= 0) break;
    done += got;
  }
  samples.resize(static_cast<std::size_t>(done * format.channels));
  // True only when every promised frame arrived; a file cut short still leaves its frames in
  // samples.
  return done == frames;
}
