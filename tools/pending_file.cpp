#include "tools/pending_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/win32.h"
#include "tools/os_text.h"

namespace {

std::wstring folder_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Marks the file to go when its last handle closes, or takes the mark back.
bool delete_on_close(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

}  // namespace

pending_file::~pending_file() {
  // The file's one handle closes, and the file with it.
  if (stream_ != nullptr) std::fclose(stream_);
}

bool pending_file::create(const std::wstring& destination) {
  destination_ = destination;
  // A short name of our own: the destination's name may already be as long
  // as a name can be.
  const std::wstring stem =
      folder_of(destination) + L"~dsp_host-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = stem + std::to_wstring(attempt) + L".partial";
    file = CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE && (error != ERROR_FILE_EXISTS || attempt == 99)) {
      error_ = system_reason(error);
      return false;
    }
  }
  if (!delete_on_close(file, true)) {
    error_ = system_reason(GetLastError());
    CloseHandle(file);
    DeleteFileW(temporary_.c_str());
    return false;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  stream_ = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (stream_ == nullptr) {
    error_ = errno_reason(errno);
    if (descriptor >= 0) _close(descriptor);
    return false;
  }
  return true;
}

bool pending_file::commit() {
  if (stream_ == nullptr) return false;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
    error_ = errno_reason(errno);
    std::fclose(stream);
    return false;
  }
  if (!delete_on_close(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), false)) {
    error_ = system_reason(GetLastError());
    std::fclose(stream);
    return false;
  }
  // Nothing is left to write: a failing close loses nothing.
  std::fclose(stream);
  if (!MoveFileExW(temporary_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error_ = system_reason(GetLastError());
    DeleteFileW(temporary_.c_str());
    return false;
  }
  return true;
}
