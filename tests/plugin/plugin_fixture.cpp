/*
 * Gives the plug-in tests their shared helpers: reading, writing and removing files by narrow
 * path, listing folders through the long-path wide form, building settings bytes and seeded noise,
 * and child_program, which runs a process with standard output and error in one pipe. A
 * child_program gathers its output into text_ through read_until or finish. finish drains the pipe
 * to its end before waiting for the exit, and kill clears process_ so later calls see no process.
 * plugin_test deletes the settings file in both SetUp and TearDown.
 */
#include "tests/plugin/plugin_fixture.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "tools/os_text.h"

std::string plugin_dll_path() { return host_directory() + AMBRELITH_PLUGIN_DLL; }

std::string dsp_host_path() { return host_directory() + "dsp_host.exe"; }

std::vector<unsigned char> read_file(const std::string& path, bool* exists) {
  std::vector<unsigned char> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // exists is set before the early return, so a missing file gives an empty vector with exists
  // false, while an empty file gives an empty vector with exists true.
  if (exists != nullptr) *exists = file != nullptr;
  if (file == nullptr) return bytes;
  unsigned char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return bytes;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

void remove_file(const std::string& path) {
  // Clearing the attributes first lets DeleteFileA remove a read-only file; both results are
  // ignored, so a missing path passes quietly.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

std::vector<std::wstring> files_in(const std::wstring& directory) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  // A backslash is added only when missing: "C:\a" and "C:\a\" both become "C:\a\*".
  const bool ends_in_slash = !directory.empty() && directory.back() == L'\\';
  HANDLE search =
      FindFirstFileW(long_form(directory + (ends_in_slash ? L"*" : L"\\*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::vector<unsigned char> settings_bytes(float gain, const std::string& path,
                                          std::int32_t show_at_startup, std::int32_t power) {
  plugin_settings settings;
  settings.gain = gain;
  settings.impulse_path = path;
  settings.show_at_startup = show_at_startup;
  settings.power = power;
  return plugin_settings_bytes(settings);
}

std::vector<std::int16_t> test_signal(std::size_t frames, std::int32_t channels, std::uint32_t seed,
                                      float peak) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
  // One generator fills the interleaved samples in order, so the same seed gives the same signal
  // within one build.
  for (std::int16_t& sample : samples) sample = static_cast<std::int16_t>(unit(random) * peak);
  return samples;
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

child_program::child_program(const std::wstring& command_line) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE write_end = nullptr;
  // On failure output_ and process_ stay null, so read_more returns false and finish returns -1.
  if (!CreatePipe(&output_, &write_end, &inherit, 0)) return;
  // Only the write end may pass to the child.
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring mutable_line = command_line;
  if (CreateProcessW(nullptr, mutable_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    process_ = process.hProcess;
    CloseHandle(process.hThread);
  }
  // The parent's copy of the write end must close, or ReadFile would never see the pipe end after
  // the child exits and read_more would block.
  CloseHandle(write_end);
}

child_program::~child_program() {
  kill();
  if (output_ != nullptr) CloseHandle(output_);
}

bool child_program::read_more() {
  char buffer[1024];
  DWORD got = 0;
  // A failed read or zero bytes means every write end is closed.
  if (output_ == nullptr || !ReadFile(output_, buffer, sizeof buffer, &got, nullptr) || got == 0) {
    return false;
  }
  text_.append(buffer, got);
  return true;
}

bool child_program::read_until(const std::string& text) {
  while (text_.find(text) == std::string::npos) {
    if (!read_more()) return false;
  }
  return true;
}

int child_program::finish(std::string* output) {
  // The pipe is drained before waiting, since a child blocked on a full pipe would never exit.
  while (read_more()) {
  }
  if (output != nullptr) *output = text_;
  if (process_ == nullptr) return -1;
  DWORD exit_code = static_cast<DWORD>(-1);
  // On a timeout exit_code keeps its -1 and kill ends the child.
  if (WaitForSingleObject(process_, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process_, &exit_code);
  kill();
  return static_cast<int>(exit_code);
}

void child_program::kill() {
  if (process_ == nullptr) return;
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, 10000);
  CloseHandle(process_);
  process_ = nullptr;
}

int run_program(const std::wstring& command_line, std::string* output) {
  return child_program(command_line).finish(output);
}

int run_program(const std::string& command_line, std::string* output) {
  return run_program(wide_from_ansi(command_line), output);
}

void plugin_test::SetUp() {
  // An existing folder is fine; the call's result is not checked.
  CreateDirectoryA(host_plugins_directory().c_str(), nullptr);
  remove_file(settings_path());
  ASSERT_NE(window_.handle(), nullptr);
}

void plugin_test::TearDown() { remove_file(settings_path()); }
