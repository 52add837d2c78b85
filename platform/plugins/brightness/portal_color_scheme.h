// The freedesktop settings portal's "color-scheme" (org.freedesktop.appearance), read once and
// then followed through the portal's SettingChanged signal.
#pragma once

#ifdef VARNEL_HAVE_DBUS

#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

#include "platform/plugins/brightness/system_color_scheme.h"

namespace plugins {

// What a portal reading of "color-scheme" means: true for "prefer dark" (1), false for "prefer
// light" (2) and "no preference" (0); nothing when the value is not one of these. The reading may
// come wrapped in one or more variants (the portal's Read wraps its answer once more).
std::optional<bool> portalPrefersDark(const QVariant& value);

class PortalColorScheme : public SystemColorScheme {
  Q_OBJECT
 public:
  static constexpr int kReadTimeoutMs = 1000;
  explicit PortalColorScheme(QDBusConnection bus, QObject* parent = nullptr);
  bool prefersDark() const override { return dark_; }
  QCoro::Task<> start() override;

 private slots:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void setDark(bool dark);
  QDBusConnection bus_;
  bool dark_ = false;
  bool heardChange_ = false;
};

}  // namespace plugins

#endif
