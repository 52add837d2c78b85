// The text of a caught failure, for the log.
#pragma once

#include <QString>
#include <exception>

// The message of a std::exception; "unknown error" for anything else thrown.
QString errorText(const std::exception_ptr& error);
inline QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }
