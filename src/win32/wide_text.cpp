/*
 * Converts text between UTF-8 and UTF-16 with the Win32 code-page calls, each sized by a first
 * call with no buffer and then filled by a second. Also reads a window's or dialog control's text
 * into a wide string sized from its reported length.
 */
#include "win32/wide_text.h"

#include <climits>

std::wstring Widen(std::string_view utf8) {
  // The Win32 counts are int, so input longer than INT_MAX gives an empty result, as empty input
  // does. For example, UTF-8 "héllo" is 6 bytes and sizes to 5 wide characters.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One slot more than the length holds the terminating null, which the resize below drops. For
  // example, "OK" gives a buffer of 3, 2 copied and a final size of 2.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  // A result of zero or less leaves an empty string.
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

std::wstring ControlText(HWND dialog, int controlId) { return WindowText(::GetDlgItem(dialog, controlId)); }
