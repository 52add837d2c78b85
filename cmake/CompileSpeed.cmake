# What makes a build from scratch shorter without changing what it builds: the amount of debug
# information, precompiled headers of the Qt and standard headers, and the linker. A build without
# a compiler cache (CI, a fresh machine) gains most; .ci/run says what each one saves there.

# Debug information: "full" is the build type's own (-g with RelWithDebInfo), "lines" keeps line
# tables only (-g1: backtraces and sanitizer reports still name files and lines, a debugger shows no
# variables). A compile at -g1 takes about three quarters of the time of one at -g, and links are
# lighter. CI builds with "lines".
set(VARNEL_DEBUG_INFO "full" CACHE STRING "debug information: full (the build type's -g) or lines (-g1)")
set_property(CACHE VARNEL_DEBUG_INFO PROPERTY STRINGS full lines)
if(VARNEL_DEBUG_INFO STREQUAL "lines")
  foreach(_lang C CXX)
    foreach(_config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${_lang}_FLAGS_${_config} "${CMAKE_${_lang}_FLAGS_${_config}}")
    endforeach()
  endforeach()
elseif(NOT VARNEL_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "VARNEL_DEBUG_INFO is full or lines, not ${VARNEL_DEBUG_INFO}")
endif()

# Precompiled headers: the Qt, QCoro and standard headers most files include are parsed once per
# group of targets instead of once per file (some 2 to 3 s of each file's 6 to 15). Only system
# headers go in, so a change to the project's own headers rebuilds no precompiled header. Off by
# default where the compiler runs through ccache, which takes a precompiled header only with
# "sloppiness = pch_defines,time_macros" and otherwise compiles without its cache.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(_varnel_pch_default OFF)
else()
  set(_varnel_pch_default ON)
endif()
option(VARNEL_PCH "Precompile the Qt and standard headers" ${_varnel_pch_default})

set(_varnel_pch_core
  <algorithm> <functional> <memory> <optional> <stdexcept> <string> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject>
  <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QCoroTask>)
set(_varnel_pch_widgets ${_varnel_pch_core}
  <QAbstractButton> <QApplication> <QColor> <QFile> <QHBoxLayout> <QImage> <QLabel> <QLineEdit>
  <QMouseEvent> <QNetworkReply> <QPainter> <QPainterPath> <QPixmap> <QScrollArea> <QScrollBar>
  <QVBoxLayout> <QWidget>)
set(_varnel_pch_tests ${_varnel_pch_widgets} <QDir> <QSignalSpy> <QTemporaryDir> <QTest>)
# devserver builds without Qt's keywords (devserver/CMakeLists.txt: a method of its own is named
# emit), so its set can hold the Qt Core headers most of its files include; they were most of each
# file's cost.
set(_varnel_pch_devserver <algorithm> <map> <memory> <mutex> <optional> <string> <vector> <httplib.h>
  <QByteArray> <QCryptographicHash> <QDateTime> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
  <QRegularExpression> <QString> <QStringList>)

# varnel_pch(TARGET SET): TARGET precompiles the headers of SET (core, widgets, tests, devserver).
# varnel_pch_reuse(TARGET FROM): TARGET uses FROM's, which needs the same compile options,
# definitions of the macros those headers read and kind of code (both position-independent
# libraries, or both programs); GCC ignores a precompiled header that does not fit (-Winvalid-pch
# says so) and parses the headers instead.
function(varnel_pch target set)
  if(VARNEL_PCH)
    target_precompile_headers(${target} PRIVATE ${_varnel_pch_${set}})
  endif()
endfunction()
function(varnel_pch_reuse target from)
  if(VARNEL_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# The linker: gold (binutils') where the compiler takes it. It links a test program in 0.55 s
# where the default one takes 1.9, and libapp.so in 1.5 s instead of 4.3; a build links about 130
# programs. "default" keeps the compiler's own.
include(CheckLinkerFlag)
set(VARNEL_LINKER "gold" CACHE STRING "linker: gold (when the compiler takes -fuse-ld=gold) or default")
set_property(CACHE VARNEL_LINKER PROPERTY STRINGS gold default)
if(VARNEL_LINKER STREQUAL "gold" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  check_linker_flag(CXX -fuse-ld=gold VARNEL_HAVE_GOLD)
  if(VARNEL_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
elseif(NOT VARNEL_LINKER MATCHES "^(gold|default)$")
  message(FATAL_ERROR "VARNEL_LINKER is gold or default, not ${VARNEL_LINKER}")
endif()
