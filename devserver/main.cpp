// devserver [--port N] [--scenarios DIR]: the local backend for the offline run of the client.
// The first line on standard output is "listening on http://127.0.0.1:PORT/"; the second names the
// IP-echo URL. Requests are logged on standard error. SIGTERM or SIGINT stop it cleanly.

#include "devserver/src/server.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int usage(const char* message) {
  if (message) std::cerr << "devserver: " << message << "\n";
  std::cerr << "usage: devserver [--port N] [--scenarios DIR]\n"
               "  --port N         port on 127.0.0.1 (0 or none: a free one)\n"
               "  --scenarios DIR  folder of the streamed-answer scenario files\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  devserver::Server::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(nullptr);
      return 0;
    }
    if ((arg == "--port" || arg == "--scenarios") && i + 1 >= argc) {
      return usage("missing value after an option");
    }
    if (arg == "--port") {
      const std::string_view value = argv[++i];
      int port = -1;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (error != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        return usage("--port takes a number from 0 to 65535");
      }
      options.port = port;
    } else if (arg == "--scenarios") {
      options.scenariosDir = argv[++i];
    } else {
      return usage(("unknown argument " + std::string(arg)).c_str());
    }
  }

  std::error_code ec;
  if (!std::filesystem::is_directory(options.scenariosDir, ec)) {
    std::cerr << "devserver: scenarios folder not found: " << options.scenariosDir << "\n";
    return 2;
  }
  options.log = [](const std::string& line) { std::cerr << line << std::endl; };

  // Block the stop signals before any server thread exists, so that every thread inherits the mask
  // and only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  devserver::Server server(options);
  if (!server.start()) {
    std::cerr << "devserver: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  std::cout << "listening on " << server.baseUrl() << std::endl;
  std::cout << "ip echo on " << server.ipEchoUrl() << std::endl;
  std::cout << "identity providers on " << server.providersUrl() << std::endl;

  std::cerr << "devserver: scenarios in " << options.scenariosDir << ":";
  for (const auto& name : server.scenarioNames()) std::cerr << " " << name;
  std::cerr << "\ndevserver: demo account demo@varnel.test (see devserver/README.md)" << std::endl;

  int received = 0;
  while (sigwait(&stopSignals, &received) != 0) {
  }
  std::cerr << "devserver: stopping (signal " << received << ")" << std::endl;
  server.stop();
  return 0;
}
