// varnel_sign_in: the Microsoft sign-in window as a program of its own, so that the client never
// loads the browser engine. Started by the client for one sign-in:
//   varnel_sign_in --title TITLE --callback-scheme SCHEME URL
// It shows URL and writes "callback " and the first address of SCHEME the page reaches, as one
// line on standard output, then exits 0. Closing the window (or a line "close", or the end of
// standard input: the client went away) cancels: exit 0 with nothing written. Anything else is an
// exit code of 2 and a message on standard error.
#include <QApplication>
#include <QSocketNotifier>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

#include "platform/web_auth/sign_in_window.h"

namespace {
int fail(const char* message) {
  std::fprintf(stderr, "varnel_sign_in: %s\n", message);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  QString title = QStringLiteral("Sign in");
  QString scheme;
  QString address;
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--title" && i + 1 < argc)
      title = QString::fromUtf8(argv[++i]);
    else if (arg == "--callback-scheme" && i + 1 < argc)
      scheme = QString::fromUtf8(argv[++i]);
    else if (!arg.startsWith("--"))
      address = QString::fromUtf8(arg);
  }
  const QUrl url(address, QUrl::StrictMode);
  if (scheme.isEmpty() || !url.isValid() || !web_auth::navigationAllowed(url))
    return fail("usage: varnel_sign_in --title TITLE --callback-scheme SCHEME https-URL");

  // The engine's sandbox cannot run for root: it would end the program on its own, without a
  // word to the client. Run as root, the window goes without it, and says so.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") &&
      !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"))) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fprintf(stderr, "varnel_sign_in: running as root, the browser engine's sandbox is off\n");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("varnel_sign_in"));
  QApplication::setQuitOnLastWindowClosed(false);

  web_auth::SignInWindow window(title, url, scheme);
  QObject::connect(&window, &web_auth::SignInWindow::refused, [](const QUrl& refused) {
    // The scheme alone: the rest of an address may carry what is not for a log.
    std::fprintf(stderr, "varnel_sign_in: refused a navigation to %s:\n", qPrintable(refused.scheme()));
  });
  QObject::connect(&window, &web_auth::SignInWindow::finished, &app, [](const QUrl& reached) {
    if (!reached.isEmpty()) {
      std::fprintf(stdout, "callback %s\n", reached.toEncoded().constData());
      std::fflush(stdout);
    }
    QCoreApplication::exit(0);
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
    char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n > 0) pending.append(chunk, int(n));
    if (n <= 0 || pending.contains("close\n")) {
      input.setEnabled(false);
      window.close();
    } else if (pending.size() > 4096) {
      pending.clear();
    }
  });

  window.show();
  window.raise();
  window.activateWindow();
  return app.exec();
}
