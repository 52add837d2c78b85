// The interior-design module hosted inside the application: its start-up step and flag.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "platform/reactive/rx.h"

namespace fenmark {

reactive::Rx<bool>& isFromVarnel();
// "fenmark" while hosted, otherwise nothing.
std::optional<QString> packageName();
// An asset of the module, looked up in the module's own package.
QString packageAsset(const QString& asset);
// The same as a resource path (":/packages/fenmark/...") for the widgets that read it.
QString packageResource(const QString& asset);

QCoro::Task<> initializeModule();

}  // namespace fenmark
