/*
 * Registers factories for the drive page's controller and for a folder page's, the latter keyed by
 * the tag read from the route.
 */
#include "app/modules/zur_uzire/bindings/zur_uzire_binding.h"

#include "app/modules/zur_uzire/controllers/folder_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "platform/reactive/deps.h"

QString folderTagOf(const reactive::RouteSettings& settings) {
  // Arguments that are no map convert to an empty one and so give an empty tag too.
  return settings.arguments.toMap().value(QStringLiteral("tag")).toString();
}

void ZurUzireBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<ZurUzireController>([] { return new ZurUzireController; });
}

void FolderBinding(const reactive::RouteSettings& settings) {
  reactive::Deps::lazyPut<FolderController>([] { return new FolderController; }, folderTagOf(settings));
}
