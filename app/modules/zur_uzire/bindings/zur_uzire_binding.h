#pragma once

#include <QString>

#include "platform/reactive/routes.h"

// The drive's page controller, lazily; a folder's controller lazily under the route's "tag" argument.
// The "tag" text of a "/folder" route's argument map ("" when absent).
QString folderTagOf(const reactive::RouteSettings& settings);
void ZurUzireBinding(const reactive::RouteSettings& settings);
void FolderBinding(const reactive::RouteSettings& settings);
