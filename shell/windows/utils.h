// Start-up helpers of the Windows shell: the console, the command line and text conversion.
#ifndef SHELL_WINDOWS_UTILS_H_
#define SHELL_WINDOWS_UTILS_H_

#include <string>
#include <vector>

// Gives the process a console of its own and points the standard streams at it.
void OpenDebugConsole();

// The process's command-line arguments after the program name, as UTF-8, in order. An argument that
// is not valid UTF-16 stays in its place as an empty string.
std::vector<std::string> ReadCommandLineArguments();

// The UTF-8 form of a null-terminated UTF-16 string; empty for null, for an empty string and for
// input that is not valid UTF-16 (an unpaired surrogate, for example).
std::string WideToUtf8(const wchar_t* utf16_string);

// The folder that holds the running executable, without a trailing separator.
std::wstring GetExecutableFolder();

#endif  // SHELL_WINDOWS_UTILS_H_
