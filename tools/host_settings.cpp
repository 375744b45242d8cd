/*
 * Builds and writes the plug-in's settings file from the host's side. Every path helper starts
 * from the executable's own folder, so plugin_settings_path names a file in the Plugins folder
 * beside the host. plugin_settings_bytes lays the fields out at fixed offsets: gain at 0, the path
 * at 4, start-up at 264 and power at 268. write_plugin_settings checks both length limits before
 * it writes those bytes over any older file. impulse_path_for_settings turns the user's wide path
 * into the ANSI form that the path field takes.
 */
#include "tools/host_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"
#include "tools/os_text.h"

namespace {

// Four bytes of gain, the 260-byte path field and two four-byte integers: 4 + 260 + 4 + 4 = 272.
constexpr std::size_t settings_file_bytes = 272;
// One byte of the field is kept for the terminating zero, so a path holds at most 259 bytes.
constexpr std::size_t path_field_bytes = 260;

// Writes the least significant byte first, whatever the host's byte order: 0x01020304 becomes 04
// 03 02 01.
void put_u32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

std::string host_directory() {
  std::string path(32768, '\0');
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // GetModuleFileNameA returns the full buffer size when it truncates and zero when it fails; both
  // cases leave an empty path, and so an empty directory.
  path.resize(length < path.size() ? length : 0);
  const std::size_t slash = path.find_last_of('\\');
  // The backslash is kept, so callers can append names directly.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string host_plugins_directory() { return host_directory() + "Plugins\\"; }

std::string plugin_settings_path() { return host_plugins_directory() + "Ambrelith.cfg"; }

std::vector<unsigned char> plugin_settings_bytes(const plugin_settings& settings) {
  std::vector<unsigned char> bytes(settings_file_bytes, 0);
  std::uint32_t gain_bits = 0;
  // The float's bits are copied, not converted, so the file holds its IEEE 754 pattern: 1.0f is
  // written as 00 00 80 3F.
  std::memcpy(&gain_bits, &settings.gain, sizeof gain_bits);
  put_u32(bytes, 0, gain_bits);
  // A path of 259 bytes or fewer is copied whole, and a longer one is cut to 259. The zero-filled
  // vector therefore always keeps a zero at byte 263 or earlier.
  const std::size_t path_bytes = settings.impulse_path.size() < path_field_bytes
                                     ? settings.impulse_path.size()
                                     : path_field_bytes - 1;
  std::memcpy(bytes.data() + 4, settings.impulse_path.data(), path_bytes);
  put_u32(bytes, 264, static_cast<std::uint32_t>(settings.show_at_startup));
  put_u32(bytes, 268, static_cast<std::uint32_t>(settings.power));
  return bytes;
}

bool impulse_path_for_settings(const std::wstring& given, std::string* path, std::string* why) {
  std::wstring full(32768, L'\0');
  const DWORD length =
      GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A result of zero, or one not smaller than the buffer (the size it would need), empties full,
  // and the check below then fails.
  full.resize(length < full.size() ? length : 0);
  if (full.empty()) {
    *why = "it is not a path the system can resolve";
    return false;
  }
  if (!ansi_from_wide(full, path)) {
    *why = "it has characters outside code page " + std::to_string(GetACP()) +
           ", the system's code page for programs that are not Unicode, the only one the "
           "plug-in takes paths in";
    return false;
  }
  // The limit counts bytes in the code page, not characters, so a double-byte code page reaches it
  // with fewer characters.
  if (path->size() >= path_field_bytes) {
    *why = "its full path is " + std::to_string(path->size()) + " bytes long in code page " +
           std::to_string(GetACP()) + ", and the plug-in's settings hold at most " +
           std::to_string(path_field_bytes - 1);
    return false;
  }
  return true;
}

// Each failed check leaves its text in reason; an empty reason is the only success, so one return
// serves every case.
bool write_plugin_settings(const plugin_settings& settings, std::string* why) {
  std::string reason;
  if (settings.impulse_path.size() >= path_field_bytes) {
    reason = "the impulse path is longer than its field of " +
             std::to_string(path_field_bytes - 1) + " bytes";
  } else if (plugin_settings_path().size() >= path_field_bytes) {
    // The plug-in forms the path in a buffer of the same size and, where it
    // does not fit, uses no settings file at all.
    reason = "the plug-in reads no settings file whose path is longer than " +
             std::to_string(path_field_bytes - 1) + " bytes";
  } else {
    // The result is not checked: a folder that already exists makes this fail harmlessly, and any
    // other failure shows up as fopen's errno.
    CreateDirectoryA(host_plugins_directory().c_str(), nullptr);
    const std::vector<unsigned char> bytes = plugin_settings_bytes(settings);
    std::FILE* file = std::fopen(plugin_settings_path().c_str(), "wb");
    if (file == nullptr) {
      reason = errno_reason(errno);
    } else {
      const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      // errno is saved before fclose, which may overwrite it. A failed write reports its own
      // error, and a failed close reports the close's error.
      const int write_error = errno;
      if (std::fclose(file) != 0 || !written) reason = errno_reason(written ? errno : write_error);
    }
  }
  // why may be null; the outcome is then known only from the result.
  if (why != nullptr) *why = reason;
  return reason.empty();
}
