#pragma once
// Text in the forms the host meets: the wide paths of its command line, UTF-8
// for its console, and the system's ANSI code page, in which the plug-in takes
// every path and writes every text. Also why a system call failed, in words.
#include <string>

std::string utf8_from_wide(const std::wstring& text);
std::wstring wide_from_ansi(const std::string& text);
// The text in the system's ANSI code page. False when some character has no
// exact form there: a best-fit stand-in would name another file.
bool ansi_from_wide(const std::wstring& text, std::string* ansi);
// UTF-8 for a text of the plug-in's own, which is in code page 936.
std::string utf8_from_cp936(const char* text);

// Why a Windows call failed ("no such file", "no such folder", "permission
// denied", "disk full", or the system's own message), from GetLastError.
std::string system_reason(unsigned long error);
// The same from the C runtime's errno.
std::string errno_reason(int error);
