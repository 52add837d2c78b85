// The key file's seal on Windows: what DPAPI seals for this user opens again whole, is not the
// bytes themselves, and an altered or foreign blob opens to nothing.
#include <string>

#include "platform/secrets/user_seal.h"
#include "wtest.h"

namespace {

std::string KeyBytes() {
  std::string key;
  for (int i = 0; i < 32; ++i) key += char(i * 37 + 11);  // every byte value class, NULs included
  key[5] = '\0';
  return key;
}

}  // namespace

WTEST(a_sealed_key_opens_whole_and_is_not_the_key) {
  const std::string key = KeyBytes();
  const std::optional<std::string> sealed = secrets::sealForUser(key);
  WREQUIRE(sealed.has_value());
  WCHECK(*sealed != key);
  WCHECK(sealed->find(key) == std::string::npos);
  const std::optional<std::string> opened = secrets::unsealForUser(*sealed);
  WREQUIRE(opened.has_value());
  WCHECK_EQ(opened->size(), key.size());
  WCHECK(*opened == key);
}

WTEST(an_altered_or_foreign_blob_opens_to_nothing) {
  std::optional<std::string> sealed = secrets::sealForUser(KeyBytes());
  WREQUIRE(sealed.has_value() && sealed->size() > 8);
  std::string altered = *sealed;
  altered[altered.size() - 4] ^= 0x5A;
  WCHECK(!secrets::unsealForUser(altered).has_value());
  WCHECK(!secrets::unsealForUser(KeyBytes()).has_value());  // never sealed
  WCHECK(!secrets::unsealForUser(std::string()).has_value());
}

WTEST_MAIN()
