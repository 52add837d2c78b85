// The account side of the backend API. Static, stateless operations.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class AuthRepository {
 public:
  // The public IP address from the IP-echo service, stored in the "ipAddress" cell; nothing on failure.
  static QCoro::Task<std::optional<QString>> getPublicIpAddress();
};
