/*
 * Converts text between UTF-16, UTF-8 and the system's ANSI code page with the two Windows
 * conversion calls. Each call is made twice: once to learn the size and once to fill a buffer of
 * exactly that size. Because the lengths are passed explicitly, no terminating zero is converted
 * or counted. system_reason and errno_reason turn error codes into short English words, and
 * otherwise fall back on the system's or the C runtime's own message.
 */
#include "tools/os_text.h"

#include <cerrno>
#include <cstring>

#include "platform/win32.h"

namespace {

std::wstring wide_from(unsigned code_page, const char* text, int length) {
  const int size = MultiByteToWideChar(code_page, 0, text, length, nullptr, 0);
  // A size of zero or less means failure or nothing to convert; either gives an empty string.
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, text, length, wide.data(), size);
  return wide;
}

}  // namespace

std::string utf8_from_wide(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring wide_from_ansi(const std::string& text) {
  return wide_from(CP_ACP, text.data(), static_cast<int>(text.size()));
}

bool ansi_from_wide(const std::wstring& text, std::string* ansi) {
  const int length = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  // Only the size pass detects loss; the second pass converts the same text with the same flag.
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr,
                                       0, nullptr, &lossy);
  // An empty input gives size 0 and succeeds with an empty string; on non-empty input, size 0 is a
  // failure.
  if (lossy || (size <= 0 && length > 0)) return false;
  // ansi is left unchanged whenever the function returns false.
  ansi->assign(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, ansi->data(), size,
                      nullptr, nullptr);
  return true;
}

std::string utf8_from_cp936(const char* text) {
  // A null text gives the placeholder "(none)" rather than an empty string.
  if (text == nullptr) return "(none)";
  return utf8_from_wide(wide_from(936, text, static_cast<int>(std::strlen(text))));
}

std::string system_reason(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return "no such file";
    case ERROR_PATH_NOT_FOUND:
      return "no such folder";
    case ERROR_INVALID_NAME:
      return "the name has characters that Windows programs cannot use";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return "permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "disk full";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "not enough memory";
    default:
      break;
  }
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // FormatMessageW allocated the buffer itself (FORMAT_MESSAGE_ALLOCATE_BUFFER), so it must be
  // freed with LocalFree.
  std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
  if (message != nullptr) LocalFree(message);
  // The system ends its messages with a full stop and a line break.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' ||
                           text.back() == L' ')) {
    // A message ending in ".\r\n" loses all three characters, along with any trailing spaces.
    text.pop_back();
  }
  // A code with no system message, say 12345, becomes "system error 12345".
  return text.empty() ? "system error " + std::to_string(error) : utf8_from_wide(text);
}

std::string errno_reason(int error) {
  switch (error) {
    case ENOENT:
      return "no such file or folder";
    case EACCES:
      return "permission denied";
    case ENOSPC:
      return "disk full";
    default:
      // Any other code gets the C runtime's own text, untranslated.
      return std::strerror(error);
  }
}
