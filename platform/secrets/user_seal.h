// Bytes sealed so that only this user on this computer can open them: DPAPI on Windows; elsewhere
// the bytes as they are (there the file's mode guards them). Plain C++ with no Qt, so the Windows
// build's own tests compile and run it under wine.
#pragma once

#include <optional>
#include <string>

namespace secrets {

// The sealed form of `bytes`; none when the system refuses.
std::optional<std::string> sealForUser(const std::string& bytes);
// What `sealed` holds; none when it was not sealed for this user or was altered.
std::optional<std::string> unsealForUser(const std::string& sealed);

}  // namespace secrets
