// Whole files through the host program: a child process that loads the DLL,
// streams the file on its playback thread and writes the result, the reverb's
// tail included; and what it does with a user's files when it cannot run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "tests/plugin/plugin_fixture.h"
#include "tests/plugin/reference_chain.h"
#include "tests/support/test_files.h"
#include "tools/demo_signals.h"
#include "tools/os_text.h"
#include "tools/wav_file.h"
#include "tools/wav_stream.h"

namespace {

constexpr std::int32_t look_ahead = 255;

std::vector<std::int16_t> mono_from_stereo(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int16_t> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i];
  return mono;
}

std::string ansi(const std::wstring& text) {
  std::string converted;
  EXPECT_TRUE(ansi_from_wide(text, &converted)) << "the tests run in code page 936";
  return converted;
}

// Every sample of a WAV file, read by its wide name.
std::vector<std::int16_t> samples_of(const std::wstring& path) {
  wav_reader reader;
  EXPECT_TRUE(reader.open(path)) << reader.error();
  std::vector<std::int16_t> samples(
      static_cast<std::size_t>(reader.frames_in_file() * reader.format().channels));
  const std::int32_t frames = static_cast<std::int32_t>(reader.frames_in_file());
  samples.resize(
      static_cast<std::size_t>(reader.read(samples.data(), frames) * reader.format().channels));
  return samples;
}

// Noise with a click 100 frames before its end, whose echo comes after it.
std::vector<std::int16_t> ending_in_a_click(std::size_t frames, std::int32_t channels) {
  std::vector<std::int16_t> samples = test_signal(frames, channels, 7, 4000.0f);
  for (std::int32_t c = 0; c < channels; ++c) samples[(frames - 100) * channels + c] = 12000;
  return samples;
}

// The direct sound at half level and one echo at a quarter, 3000 frames later.
std::vector<std::int16_t> late_echo() {
  std::vector<std::int16_t> impulse(3001, 0);
  impulse.front() = 16384;
  impulse.back() = 8192;
  return impulse;
}

// The output must be the input convolved with the mono impulse, channel by
// channel, one look-ahead later, until the last echo of the last frame. The
// first block is left out: the limiter fills its look-ahead there.
void expect_reverb(const std::wstring& output, const std::vector<std::int16_t>& input,
                   std::int32_t channels, const std::vector<std::int16_t>& impulse) {
  const std::vector<std::int16_t> out = samples_of(output);
  std::vector<double> response;
  for (std::int16_t value : impulse) response.push_back(value / 32768.0);
  for (std::int32_t c = 0; c < channels; ++c) {
    std::vector<double> signal;
    for (std::size_t i = c; i < input.size(); i += channels) signal.push_back(input[i]);
    const std::vector<double> expected = direct_convolution(signal, response);
    ASSERT_GE(out.size() / channels, expected.size() + look_ahead) << "the tail is cut off";
    double worst = 0;
    for (std::size_t k = default_block_frames; k < expected.size() + look_ahead; ++k) {
      worst = std::max(worst, std::abs(out[k * channels + c] - expected[k - look_ahead]));
    }
    EXPECT_LE(worst, 2.0) << "channel " << c;
  }
}

// Removes a folder with everything in it.
void remove_tree(const std::wstring& folder) {
  for (const std::wstring& name : files_in(folder)) {
    const std::wstring path = folder + (folder.back() == L'\\' ? L"" : L"\\") + name;
    if (!DeleteFileW(path.c_str())) remove_tree(path);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

class host_stream : public plugin_test {
 protected:
  void SetUp() override {
    plugin_test::SetUp();
    folder_ = wide_from_ansi(host_directory()) + L"stream-files\\";
    remove_tree(folder_);
    CreateDirectoryW(folder_.c_str(), nullptr);
    impulse_ = folder_ + L"impulse.wav";
    input_ = folder_ + L"input.wav";
    output_ = folder_ + L"output.wav";
    ASSERT_TRUE(write_float_wav(ansi(impulse_), 2, demo_sample_rate, demo_room_impulse(0.25, 0.2)));
  }
  void TearDown() override {
    remove_tree(folder_);
    plugin_test::TearDown();
  }

  // The host's command line: its options, the plug-in, input and output.
  static std::wstring host_command(const std::vector<std::wstring>& options,
                                   const std::wstring& input, const std::wstring& output) {
    std::wstring line = L"\"" + wide_from_ansi(dsp_host_path()) + L"\"";
    for (const std::wstring& option : options) line += L" \"" + option + L"\"";
    for (const std::wstring& path : {wide_from_ansi(plugin_dll_path()), input, output}) {
      line += L" \"" + path + L"\"";
    }
    return line;
  }
  int run_host(const std::vector<std::wstring>& options, const std::wstring& input,
               const std::wstring& output, std::string* report) {
    return run_program(host_command(options, input, output), report);
  }

  // Streams samples through the host program and checks its output against the
  // reference, block by block of the same size, silent blocks after the input
  // until the look-ahead and the impulse's 11025 frames have come out. A file
  // already at the output gives way to it.
  void check_stream(const std::vector<std::int16_t>& samples, std::int32_t channels,
                    std::int32_t block_frames, float gain) {
    ASSERT_TRUE(write_pcm16_wav(ansi(input_), channels, demo_sample_rate, samples));
    write_file(ansi(output_), {'o', 'l', 'd'});
    char gain_text[32];
    std::snprintf(gain_text, sizeof gain_text, "%.9g", gain);
    std::string report;
    const int status = run_host({L"--block", std::to_wstring(block_frames), L"--gain",
                                 wide_from_ansi(gain_text), L"--impulse", impulse_},
                                input_, output_, &report);
    ASSERT_EQ(status, 0) << report;

    wav_format format;
    std::vector<std::int16_t> output;
    ASSERT_TRUE(read_pcm16_wav(ansi(output_), format, output));
    EXPECT_EQ(format.channels, channels);
    EXPECT_EQ(format.sample_rate, demo_sample_rate);
    const std::int64_t frames = static_cast<std::int64_t>(samples.size()) / channels;
    const std::int64_t tail = 11025 - 1 + look_ahead;
    ASSERT_EQ(static_cast<std::int64_t>(output.size()), (frames + tail) * channels);

    std::vector<std::int16_t> expected = samples;
    expected.resize(static_cast<std::size_t>((frames + tail + block_frames) * channels), 0);
    {
      // The input's last block may be short; the silent ones after it are whole.
      reference_chain reference(gain, ansi(impulse_));
      for (std::int64_t at = 0; at < frames; at += block_frames) {
        const std::int64_t count = std::min<std::int64_t>(block_frames, frames - at);
        reference.process(expected.data() + at * channels, static_cast<std::int32_t>(count),
                          channels);
      }
      for (std::int64_t at = frames; at < frames + tail; at += block_frames) {
        reference.process(expected.data() + at * channels, block_frames, channels);
      }
    }
    expected.resize(output.size());
    std::size_t differing = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) differing += output[k] != expected[k];
    EXPECT_EQ(differing, 0u) << "of " << expected.size() << " samples";
    EXPECT_NE(std::vector<std::int16_t>(output.begin(), output.begin() + samples.size()), samples)
        << "the file came through unprocessed";

    const std::int64_t blocks =
        (frames + block_frames - 1) / block_frames + (tail + block_frames - 1) / block_frames;
    EXPECT_NE(report.find("blocks " + std::to_string(blocks) + ", frames " +
                          std::to_string(frames + tail)),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("tail: " + std::to_string(tail) + " frames after the input's " +
                          std::to_string(frames)),
              std::string::npos)
        << report;
  }

  std::wstring folder_, impulse_, input_, output_;
};

TEST_F(host_stream, a_stereo_file_in_blocks_of_576_frames) {
  check_stream(demo_music(2.0), 2, 576, 1.0f);
}

TEST_F(host_stream, a_mono_file_in_blocks_of_another_size_with_a_gain) {
  check_stream(mono_from_stereo(demo_music(1.5)), 1, 1000, 0.5f);
}

TEST_F(host_stream, the_host_writes_the_settings_file_it_was_asked_for) {
  ASSERT_TRUE(write_pcm16_wav(ansi(input_), 2, demo_sample_rate, demo_music(0.2)));
  std::string report;
  ASSERT_EQ(run_host({L"--gain", L"0.75", L"--impulse", impulse_}, input_, output_, &report), 0)
      << report;
  // Hidden at start-up, power on; the plug-in saved it back unchanged at quit.
  EXPECT_EQ(saved_settings(), settings_bytes(0.75f, ansi(impulse_), 0, 1));
}

// All of the reverb, the echo of the last frames too, from files in a folder
// whose name is Chinese and holds a space.
TEST_F(host_stream, files_in_a_chinese_folder_come_out_as_the_whole_reverb) {
  const std::wstring folder = folder_ + L"混响 空间\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::vector<std::int16_t> input = ending_in_a_click(12000, 2);
  ASSERT_TRUE(write_pcm16_wav(ansi(folder + L"歌 一.wav"), 2, demo_sample_rate, input));
  ASSERT_TRUE(write_pcm16_wav(ansi(folder + L"大厅.wav"), 1, demo_sample_rate, late_echo()));
  // Outside code page 936 as well: the host writes by the wide name.
  const std::wstring output = folder + L"输出 한.wav";
  std::string report;
  ASSERT_EQ(run_host({L"--impulse", folder + L"大厅.wav"}, folder + L"歌 一.wav", output, &report),
            0)
      << report;
  expect_reverb(output, input, 2, late_echo());
}

TEST_F(host_stream, an_impulse_the_plugin_refuses_stops_the_run_before_any_output) {
  ASSERT_TRUE(write_pcm16_wav(ansi(input_), 2, demo_sample_rate, demo_music(0.2)));
  const std::vector<unsigned char> some_frames(60, 0x10);
  for (const auto& [bits, channels, reason] :
       {std::tuple{24, 2, "24-bit samples"}, std::tuple{16, 3, "3 channels"}}) {
    write_bytes(ansi(impulse_), canonical_wav(channels, demo_sample_rate, bits, some_frames, 60));
    std::string report;
    EXPECT_NE(run_host({L"--impulse", impulse_}, input_, output_, &report), 0);
    EXPECT_NE(report.find("cannot use the impulse"), std::string::npos) << report;
    EXPECT_NE(report.find(reason), std::string::npos) << report;
    EXPECT_EQ(files_in(folder_).size(), 2u) << "an output was left";
  }
  // Paths the plug-in's settings cannot hold: outside code page 936, too long.
  for (const std::wstring& impulse : {folder_ + L"한.wav", folder_ + std::wstring(250, L'x')}) {
    std::string report;
    EXPECT_NE(run_host({L"--impulse", impulse}, input_, output_, &report), 0);
    EXPECT_NE(report.find("cannot take the impulse path"), std::string::npos) << report;
    EXPECT_EQ(files_in(folder_).size(), 2u) << "an output was left";
  }
}

TEST_F(host_stream, an_output_that_names_the_input_or_the_impulse_is_refused) {
  ASSERT_TRUE(write_pcm16_wav(ansi(input_), 2, demo_sample_rate, demo_music(0.2)));
  const std::vector<unsigned char> input = read_file(ansi(input_));
  const std::vector<unsigned char> impulse = read_file(ansi(impulse_));
  for (const auto& [output, named] :
       {std::pair{input_, "is the input file"},
        std::pair{folder_ + L".\\INPUT.WAV", "is the input file"},
        std::pair{folder_ + L"..\\stream-files\\impulse.wav", "is the impulse file"}}) {
    std::string report;
    EXPECT_NE(run_host({L"--impulse", impulse_}, input_, output, &report), 0) << report;
    EXPECT_NE(report.find(named), std::string::npos) << report;
    EXPECT_EQ(read_file(ansi(input_)), input);
    EXPECT_EQ(read_file(ansi(impulse_)), impulse);
  }
}

TEST_F(host_stream, a_run_cut_off_midway_leaves_the_output_as_it_was) {
  // Long enough to take seconds in the plug-in.
  ASSERT_TRUE(
      write_pcm16_wav(ansi(input_), 2, demo_sample_rate, test_signal(30 * 44100, 2, 1, 8000)));
  const std::vector<unsigned char> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  write_file(ansi(output_), earlier);
  {
    child_program host(host_command({L"--impulse", impulse_}, input_, output_));
    ASSERT_TRUE(host.read_until("window:")) << "the host did not start streaming";
    Sleep(300);
    ASSERT_EQ(files_in(folder_).size(), 4u) << "no file is being written";
    host.kill();
  }
  EXPECT_EQ(read_file(ansi(output_)), earlier);
  std::vector<std::wstring> left = files_in(folder_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::wstring>{L"impulse.wav", L"input.wav", L"output.wav"}))
      << "something was left beside the output";
}

TEST_F(host_stream, warns_of_a_rate_the_plugin_does_not_convert_and_of_a_short_input) {
  ASSERT_TRUE(write_pcm16_wav(ansi(input_), 2, demo_sample_rate, demo_music(0.5)));
  std::vector<unsigned char> input = read_file(ansi(input_));
  input.resize(input.size() - 4 * 1000);  // 1000 frames short of what the header says
  write_file(ansi(input_), input);
  ASSERT_TRUE(write_pcm16_wav(ansi(impulse_), 1, 96000, late_echo()));
  std::string report;
  ASSERT_EQ(run_host({L"--impulse", impulse_}, input_, output_, &report), 0) << report;
  EXPECT_NE(report.find("96000 Hz and the input at 44100 Hz"), std::string::npos) << report;
  EXPECT_NE(report.find("2.18 times longer"), std::string::npos) << report;
  EXPECT_NE(report.find("holds only 21050 of the 22050 frames"), std::string::npos) << report;
}
