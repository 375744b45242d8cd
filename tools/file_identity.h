#pragma once
// Which file a path names, as the system knows it, whatever the spelling.
#include <string>

// True when both paths name one existing file: through a relative path, a
// link, another letter case or any other spelling the system resolves to it.
bool same_file(const std::wstring& a, const std::wstring& b);
// True when the path names an existing folder.
bool is_folder(const std::wstring& path);
