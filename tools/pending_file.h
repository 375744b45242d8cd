#pragma once
// An output file that is written beside its destination under a temporary
// name and put in its place only when it is complete, so that the destination
// holds either what it held before or the whole new file. Until then the
// system has the temporary file marked for deletion: it goes however the
// process ends, by a failure, Ctrl-C or a kill.
#include <cstdio>
#include <string>

class pending_file {
 public:
  pending_file() = default;
  // Abandons a file not committed: it is closed and gone.
  ~pending_file();
  pending_file(const pending_file&) = delete;
  pending_file& operator=(const pending_file&) = delete;

  // Creates the temporary file in the destination's folder. False, with the
  // system's reason in error(), when it cannot.
  bool create(const std::wstring& destination);
  // Where to write, from the start of the file.
  std::FILE* stream() const { return stream_; }
  // Closes the file and moves it over the destination. False, with the reason
  // in error(), when that fails: the file is then gone and the destination as
  // it was. Only a kill in the instant between the two leaves the temporary
  // file behind.
  bool commit();
  const std::string& error() const { return error_; }

 private:
  std::wstring destination_;
  std::wstring temporary_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};
