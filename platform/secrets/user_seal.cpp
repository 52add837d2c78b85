/*
 * Passes bytes through the Windows data protection calls and copies what comes back into a
 * std::string, releasing the system's buffer before returning. On other platforms both directions
 * hand back their input unchanged, so a result is always present there.
 */
#include "platform/secrets/user_seal.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: dpapi.h uses its types.
#include <dpapi.h>
#endif

namespace secrets {

#ifdef _WIN32
namespace {
DATA_BLOB blobOf(const std::string& bytes) {
  // The blob borrows the string's storage, so the string must outlive its use; the const_cast is
  // needed because DATA_BLOB holds a non-const pointer.
  return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}
}  // namespace

std::optional<std::string> sealForUser(const std::string& bytes) {
  DATA_BLOB in = blobOf(bytes);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"varnel", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return sealed;
}

std::optional<std::string> unsealForUser(const std::string& sealed) {
  DATA_BLOB in = blobOf(sealed);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // This buffer holds the opened bytes in the clear, so it is wiped before it is freed.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return bytes;
}
#else
std::optional<std::string> sealForUser(const std::string& bytes) { return bytes; }
std::optional<std::string> unsealForUser(const std::string& sealed) { return sealed; }
#endif

}  // namespace secrets
