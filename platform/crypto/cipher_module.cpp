/*
 * Forwards CipherModule's calls to one shared lazy module, made at the first call, so a path given
 * to setPath holds for the engine() calls that follow.
 */
#include "platform/crypto/cipher_module.h"

#include "platform/engine/lazy_module.h"

namespace crypto {

namespace {
engine::LazyModule& module() {
  static engine::LazyModule m("varnel_cipher", "the cipher module");
  return m;
}
}  // namespace

QString CipherModule::path() { return module().path(); }
void CipherModule::setPath(const QString& path) { module().setPath(path); }
bool CipherModule::isLoaded() { return module().isLoaded(); }
CipherEngine* CipherModule::engine(QString* error) { return module().as<CipherEngine>(error, "has no ciphers"); }

}  // namespace crypto
