#include "platform/crypto/cipher_module.h"

#include "platform/engine/lazy_module.h"

namespace crypto {

namespace {
#if defined(Q_OS_WIN)
constexpr auto kModuleFile = "varnel_cipher.dll";
#else
constexpr auto kModuleFile = "libvarnel_cipher.so";
#endif

void anchor() {}

engine::LazyModule& module() {
  static engine::LazyModule m(kModuleFile, reinterpret_cast<const void*>(&anchor));
  return m;
}
}  // namespace

QString CipherModule::path() { return module().path(); }
void CipherModule::setPath(const QString& path) { module().setPath(path); }
bool CipherModule::isLoaded() { return module().isLoaded(); }

CipherEngine* CipherModule::engine(QString* error) {
  QString why;
  QObject* root = module().instance(&why);
  auto* engine = qobject_cast<CipherEngine*>(root);
  if (!engine && error)
    *error = root ? QStringLiteral("the cipher module %1 has no ciphers").arg(module().path()) : why;
  return engine;
}

}  // namespace crypto
