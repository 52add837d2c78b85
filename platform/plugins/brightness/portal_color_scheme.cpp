#include "platform/plugins/brightness/portal_color_scheme.h"

#ifdef VARNEL_HAVE_DBUS

#include <QCoroDBusPendingCall>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

namespace plugins {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
}  // namespace

std::optional<bool> portalPrefersDark(const QVariant& value) {
  QVariant v = value;
  for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    v = qvariant_cast<QDBusVariant>(v).variant();
  switch (v.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
      break;
    default:
      return std::nullopt;
  }
  const qlonglong scheme = v.toLongLong();
  if (scheme < 0 || scheme > 2) return std::nullopt;
  return scheme == 1;
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : SystemColorScheme(parent), bus_(std::move(bus)) {
  // The signal's slot is found by its parameter types' names: the variant type must be known by
  // name before the connection, or connecting fails quietly.
  qRegisterMetaType<QDBusVariant>();
}

QCoro::Task<> PortalColorScheme::start() {
  // Listen first, so that a change while the first reading is on its way is not missed.
  if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant))))
    qWarning("The desktop settings portal's changes cannot be followed: %s", qPrintable(bus_.lastError().message()));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << kGroup << kKey;
  QDBusPendingCall pending = bus_.asyncCall(call, kReadTimeoutMs);
  QPointer<PortalColorScheme> self(this);
  co_await pending;
  // No portal, or one without the setting: the preference stays light.
  if (!self || heardChange_ || pending.isError()) co_return;
  const QDBusMessage reply = pending.reply();
  if (reply.arguments().isEmpty()) co_return;
  if (auto dark = portalPrefersDark(reply.arguments().constFirst())) setDark(*dark);
}

void PortalColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kGroup || key != kKey) return;
  const auto dark = portalPrefersDark(value.variant());
  if (!dark) return;
  heardChange_ = true;
  setDark(*dark);
}

void PortalColorScheme::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  emit changed();
}

}  // namespace plugins

#endif
