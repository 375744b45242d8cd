#include "tools/pending_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "tools/os_text.h"

namespace {

std::wstring folder_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

pending_file::~pending_file() { abandon(); }

bool pending_file::create(const std::wstring& destination) {
  destination_ = destination;
  // A short name of our own: the destination's name may already be as long
  // as a name can be.
  const std::wstring stem =
      folder_of(destination) + L"~dsp_host-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (int attempt = 0; handle_ == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = stem + std::to_wstring(attempt) + L".partial";
    handle_ = CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (handle_ == INVALID_HANDLE_VALUE && (error != ERROR_FILE_EXISTS || attempt == 99)) {
      error_ = system_reason(error);
      return false;
    }
  }
  keep_on_close(false);
  HANDLE second = INVALID_HANDLE_VALUE;
  const int descriptor = DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(), &second,
                                         0, FALSE, DUPLICATE_SAME_ACCESS)
                             ? _open_osfhandle(reinterpret_cast<intptr_t>(second), _O_BINARY)
                             : -1;
  stream_ = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (stream_ == nullptr) {
    error_ = system_reason(GetLastError());
    if (descriptor >= 0) {
      _close(descriptor);
    } else if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    }
    abandon();
    return false;
  }
  return true;
}

bool pending_file::keep_on_close(bool keep) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = keep ? FALSE : TRUE;
  return SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

bool pending_file::commit() {
  if (stream_ == nullptr) return false;
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const int write_error = errno;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) {
    error_ = errno_reason(written ? errno : write_error);
    abandon();
    return false;
  }
  if (!keep_on_close(true)) {
    error_ = system_reason(GetLastError());
    abandon();
    return false;
  }
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!MoveFileExW(temporary_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error_ = system_reason(GetLastError());
    DeleteFileW(temporary_.c_str());
    return false;
  }
  return true;
}

void pending_file::abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (handle_ == INVALID_HANDLE_VALUE) return;
  // The last handle closed takes the file with it; where the system could not
  // mark it, it is deleted by name.
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  DeleteFileW(temporary_.c_str());
}
