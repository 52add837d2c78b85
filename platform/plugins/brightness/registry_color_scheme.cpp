/*
 * Reads the user's theme value from the registry and follows it through a change request tied to
 * an event. start() takes the first reading and sets up the watch; after that each signalled event
 * asks for the next notification and reads again, and changed() goes out only when the reading
 * differs.
 */
#include "platform/plugins/brightness/registry_color_scheme.h"

#ifdef _WIN32

#include <windows.h>

#include <QWinEventNotifier>

namespace plugins {

namespace {
constexpr const wchar_t kKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kValueName[] = L"AppsUseLightTheme";

// Dark only when the value is there and says 0; a missing key or value is light.
bool readPrefersDark() {
  DWORD data = 1;
  DWORD size = sizeof(data);
  LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kKeyPath, kValueName, RRF_RT_REG_DWORD, nullptr, &data, &size);
  return status == ERROR_SUCCESS && data == 0;
}
}  // namespace

RegistryColorScheme::RegistryColorScheme(QObject* parent) : SystemColorScheme(parent) {}

RegistryColorScheme::~RegistryColorScheme() {
  // The notifier watches the event handle, so it goes before the handle is closed.
  delete notifier_;
  if (event_) ::CloseHandle(static_cast<HANDLE>(event_));
  if (key_) ::RegCloseKey(static_cast<HKEY>(key_));
}

QCoro::Task<> RegistryColorScheme::start() {
  reread();
  HKEY key = nullptr;
  // With the key already open, a repeated start() only rereads and adds no second notifier.
  if (!key_ && ::RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_NOTIFY | KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    key_ = key;
    // Auto-reset, created unsignalled: a satisfied wait clears the event for the next request.
    event_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event_ && arm()) {
      notifier_ = new QWinEventNotifier(static_cast<HANDLE>(event_));
      connect(notifier_, &QWinEventNotifier::activated, this, [this] {
        // The notification fires once per request: ask again before reading.
        arm();
        reread();
      });
    }
  }
  co_return;
}

bool RegistryColorScheme::arm() {
  return ::RegNotifyChangeKeyValue(static_cast<HKEY>(key_), FALSE, REG_NOTIFY_CHANGE_LAST_SET,
                                   static_cast<HANDLE>(event_), TRUE) == ERROR_SUCCESS;
}

void RegistryColorScheme::reread() {
  const bool dark = readPrefersDark();
  if (dark == dark_) return;
  dark_ = dark;
  emit changed();
}

}  // namespace plugins

#endif
