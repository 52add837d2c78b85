// A small test harness for the Windows test programs (Qt's test library is not available to the
// mingw build). Test functions are registered with WTEST; checks record a failure with its place and
// go on; a program prints one line per test and ends with "N passed, N failed".
#ifndef TESTS_SHELL_WINDOWS_WTEST_H_
#define TESTS_SHELL_WINDOWS_WTEST_H_

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace wtest {

struct TestCase {
  const char* name;
  void (*function)();
};

inline std::vector<TestCase>& Registry() {
  static std::vector<TestCase> tests;
  return tests;
}

inline int& CurrentFailures() {
  static int failures = 0;
  return failures;
}

// What the current table row is about; printed with each failure.
inline std::string& Context() {
  static std::string context;
  return context;
}

struct Registrar {
  Registrar(const char* name, void (*function)()) { Registry().push_back({name, function}); }
};

inline void Fail(const char* file, int line, const std::string& message) {
  ++CurrentFailures();
  std::printf("  %s:%d: %s%s%s\n", file, line, message.c_str(), Context().empty() ? "" : "  [",
              Context().empty() ? "" : (Context() + "]").c_str());
  std::fflush(stdout);
}

template <typename T>
std::string Show(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

inline std::string Show(const std::string& value) { return "\"" + value + "\""; }

inline std::string Show(const char* value) { return value ? Show(std::string(value)) : "null"; }

inline std::string Show(bool value) { return value ? "true" : "false"; }

// Sets the context for the rest of a scope.
class ScopedContext {
 public:
  explicit ScopedContext(std::string context) : saved_(Context()) { Context() = std::move(context); }
  ~ScopedContext() { Context() = saved_; }

 private:
  std::string saved_;
};

inline int RunAll(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  int passed = 0;
  int failed = 0;
  for (const TestCase& test : Registry()) {
    if (only && std::strcmp(only, test.name) != 0) {
      continue;
    }
    CurrentFailures() = 0;
    Context().clear();
    std::printf("RUN  %s\n", test.name);
    std::fflush(stdout);
    test.function();
    if (CurrentFailures() == 0) {
      ++passed;
      std::printf("PASS %s\n", test.name);
    } else {
      ++failed;
      std::printf("FAIL %s\n", test.name);
    }
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace wtest

#define WTEST(name)                                         \
  static void name();                                       \
  static ::wtest::Registrar name##_registrar(#name, &name); \
  static void name()

#define WCHECK(condition)                                                             \
  do {                                                                                \
    if (!(condition)) ::wtest::Fail(__FILE__, __LINE__, "check failed: " #condition); \
  } while (0)

#define WCHECK_EQ(actual, expected)                                                                                \
  do {                                                                                                             \
    const auto& wtest_actual = (actual);                                                                           \
    const auto& wtest_expected = (expected);                                                                       \
    if (!(wtest_actual == wtest_expected)) {                                                                       \
      ::wtest::Fail(__FILE__, __LINE__,                                                                            \
                    std::string(#actual " == " #expected ": got ") + ::wtest::Show(wtest_actual) + ", expected " + \
                        ::wtest::Show(wtest_expected));                                                            \
    }                                                                                                              \
  } while (0)

// Ends the current test at once when the condition fails (later checks would only repeat it).
#define WREQUIRE(condition)                                                 \
  do {                                                                      \
    if (!(condition)) {                                                     \
      ::wtest::Fail(__FILE__, __LINE__, "requirement failed: " #condition); \
      return;                                                               \
    }                                                                       \
  } while (0)

#define WTEST_MAIN() \
  int main(int argc, char** argv) { return ::wtest::RunAll(argc, argv); }

#endif  // TESTS_SHELL_WINDOWS_WTEST_H_
