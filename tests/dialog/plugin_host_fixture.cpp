/*
 * Drives the plug-in DLL through a host window kept for the whole test, with a fresh
 * plugin_session for each load. load_dll always unloads the previous session first, so start,
 * restart and load each begin from a clean DLL: the settings file is written, the DLL is loaded,
 * and init or config takes the one dialog the host window owns. unload closes the plug-in's open
 * boxes, then quits while a dialog remains, and only then drops the session. The saved settings
 * are read back as a fixed 272-byte file. Stereo blocks streamed from the test thread measure the
 * output.
 */
#include "tests/dialog/plugin_host_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t block_frames = 512;
constexpr std::int16_t input_level = 8000;
// Enough blocks for the limiter's 255-frame delay and its gain to settle.
constexpr int blocks_to_settle = 8;
constexpr DWORD window_timeout_ms = 10000;

}  // namespace

// Only the first frame is set, in every channel, and the rest stays silent. For example, 300
// frames of stereo give 600 samples, of which only indices 0 and 1 hold the amplitude.
void write_echo_free_impulse(const std::string& path, std::int16_t amplitude, std::int32_t frames,
                             std::int32_t channels) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels), 0);
  for (std::int32_t c = 0; c < channels; ++c) samples[static_cast<std::size_t>(c)] = amplitude;
  write_bytes(path, pcm16_wav(channels, samples));
}

// Amplitude 16384 at gain 1.0 gives 8000 × 0.5 × 0.9999 = 3999.6, truncated to 3999.
int expected_level(std::int16_t amplitude, double gain) {
  return static_cast<int>(input_level * (amplitude / 32768.0) * gain * 0.9999);
}

// The DLL goes first, while the window thread still runs its loop. The window is then closed, and
// that close must end the thread. Deleting the settings file means a test that writes none starts
// without one.
void plugin_host_test::TearDown() {
  unload();
  if (window_ != nullptr) {
    EXPECT_TRUE(window_->close())
        << "the host window's thread did not end within " << host_window::patience_ms / 1000
        << " s of its close: a message loop of the plug-in's holds it, or took the close and "
           "dropped it";
  }
  window_.reset();
  DeleteFileA(plugin_settings_path().c_str());
}

void plugin_host_test::unload() {
  // Owned boxes are cancelled before quit, so that quit does not run while one of them is still
  // open.
  close_modal_windows();
  // A dialog still there (config makes one before init too) goes with quit,
  // before the DLL that holds its dialog procedure.
  if (session_ != nullptr && dialog_ != nullptr && IsWindow(dialog_)) session_->quit();
  session_.reset();
  dialog_ = nullptr;
}

void plugin_host_test::close_modal_windows() {
  if (dialog_ == nullptr || !IsWindow(dialog_)) return;
  for (HWND owned : owned_dialogs(dialog_)) {
    // Each box gets a posted IDCANCEL command. The wait's result is ignored, so a box that stays
    // open costs up to ten seconds and nothing more.
    PostMessageA(owned, WM_COMMAND, IDCANCEL, 0);
    wait_until_destroyed(owned, window_timeout_ms);
  }
}

void plugin_host_test::start(const plugin_settings& settings) {
  ASSERT_TRUE(write_plugin_settings(settings));
  restart();
}

void plugin_host_test::restart() {
  ASSERT_NO_FATAL_FAILURE(load_dll());
  ASSERT_EQ(session_->init(), 0);
  const std::vector<HWND> dialogs = owned_dialogs(window_->handle());
  ASSERT_EQ(dialogs.size(), 1u) << "init creates one settings dialog";
  dialog_ = dialogs.front();
}

void plugin_host_test::load(const plugin_settings& settings) {
  ASSERT_TRUE(write_plugin_settings(settings));
  load_dll();
}

void plugin_host_test::load_dll() {
  unload();
  // The host window is made once and reused by every load in the test. Only the session is new
  // each time.
  if (window_ == nullptr) window_ = std::make_unique<host_window>();
  ASSERT_FALSE(window_->is_message_only()) << "the dialog tests need a display";
  session_ = std::make_unique<plugin_session>(*window_, plugin_dll_path());
  ASSERT_TRUE(session_->ready()) << session_->error();
}

void plugin_host_test::config_and_find_dialog() {
  session_->config();
  const std::vector<HWND> dialogs = owned_dialogs(window_->handle());
  ASSERT_EQ(dialogs.size(), 1u) << "config leaves one settings dialog";
  dialog_ = dialogs.front();
}

bool plugin_host_test::unload_on_window_thread(bool with_quit, delivery how) {
  // The session and dialog are dropped whether or not the unload ran.
  const bool done = session_->unload(with_quit, how);
  session_.reset();
  dialog_ = nullptr;
  return done;
}

bool plugin_host_test::plugin_unloads_completely() {
  load_dll();
  unload_on_window_thread(false);
  return !plugin_dll_loaded();
}

saved_settings plugin_host_test::quit_and_read_settings() {
  close_modal_windows();
  session_->quit();
  dialog_ = nullptr;
  return read_saved_settings();
}

saved_settings plugin_host_test::read_saved_settings() {
  saved_settings saved;
  // Layout: the gain as 4 bytes at 0, the path in 260 bytes at 4, show_at_startup at 264, power at
  // 268. The path ends at its first NUL or at the end of its 260 bytes.
  unsigned char bytes[272] = {};
  std::FILE* file = std::fopen(plugin_settings_path().c_str(), "rb");
  EXPECT_NE(file, nullptr) << "quit saved no settings file";
  if (file == nullptr) return saved;
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), sizeof bytes);
  EXPECT_EQ(std::fgetc(file), EOF) << "the settings file holds 272 bytes";
  std::fclose(file);
  std::memcpy(&saved.gain, bytes, 4);
  const unsigned char* path = bytes + 4;
  saved.impulse_path.assign(path, std::find(path, path + 260, '\0'));
  std::memcpy(&saved.show_at_startup, bytes + 264, 4);
  std::memcpy(&saved.power, bytes + 268, 4);
  return saved;
}

int plugin_host_test::steady_output_level() {
  std::vector<std::int16_t> block(block_frames * 2);
  for (int i = 0; i < blocks_to_settle; ++i) {
    // The block is refilled on each pass because modify_samples writes its output over it. Eight
    // blocks of 512 frames give 4096 frames, well past the 255-frame delay.
    block.assign(block.size(), input_level);
    EXPECT_EQ(session_->modify_samples(block.data(), block_frames, 16, 2, 44100), block_frames);
  }
  // The left channel of the last frame.
  return block[block.size() - 2];
}

bool plugin_host_test::block_passes_untouched() {
  std::vector<std::int16_t> block(block_frames * 2);
  // i × 37 wraps into int16, so neighbouring samples differ and any change to any sample shows in
  // the comparison.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 37);
  const std::vector<std::int16_t> sent = block;
  EXPECT_EQ(session_->modify_samples(block.data(), block_frames, 16, 2, 44100), block_frames);
  return block == sent;
}

void plugin_host_test::hide_and_show_again() {
  click(dialog_, CONTROL_OK_BUTTON);
  EXPECT_FALSE(IsWindowVisible(dialog_));
  session_->config();
  EXPECT_TRUE(IsWindowVisible(dialog_));
}
