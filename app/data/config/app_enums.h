// Enums shared by several parts of the client. Each value's text form (enumText) is the enum's name, a dot
// and the value's name; the declaration order is relied on where noted.
#pragma once

#include <QString>

// The prompt field picks the tool icon by index.
enum class ToolTypesEnum { none, createAnImage, editAnImage, deepResearch, canvas };
enum class ViewEnum { phone, desktop };
enum class SelectedMessageTab { answers, sources, images };
// The drive screen's tab position equals the index.
enum class DriveType { home, myDrive, sharedWithMe, trash };
// The author of a conversation turn.
enum class UserType { user, bot };
// The toast kind is the index + 1.
enum class SnackbarState { success, danger, defaultState };

inline QString enumText(ToolTypesEnum v) {
  static const char* n[] = {"none", "createAnImage", "editAnImage", "deepResearch", "canvas"};
  return QStringLiteral("ToolTypesEnum.") + n[int(v)];
}
inline QString enumText(ViewEnum v) {
  static const char* n[] = {"phone", "desktop"};
  return QStringLiteral("ViewEnum.") + n[int(v)];
}
inline QString enumText(SelectedMessageTab v) {
  static const char* n[] = {"answers", "sources", "images"};
  return QStringLiteral("SelectedMessageTab.") + n[int(v)];
}
inline QString enumText(DriveType v) {
  static const char* n[] = {"home", "myDrive", "sharedWithMe", "trash"};
  return QStringLiteral("DriveType.") + n[int(v)];
}
inline QString enumText(UserType v) {
  static const char* n[] = {"user", "bot"};
  return QStringLiteral("UserType.") + n[int(v)];
}
inline QString enumText(SnackbarState v) {
  static const char* n[] = {"success", "danger", "defaultState"};
  return QStringLiteral("SnackbarState.") + n[int(v)];
}
