// Popup menu buttons built from a list of options (icon and label per entry).
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/widgets/popup_menu_panel.h"

// One entry of a popup menu: the selection id handed to the callback, its label and icon.
struct PopupMenuOption {
  QString value;
  QString label;
  QString svgAsset;
  bool operator==(const PopupMenuOption&) const = default;
};

// A button that opens a menu; the menu's entries are built when it opens, in the theme of that
// moment.
class AppPopupMenuButton : public QAbstractButton {
  Q_OBJECT
 public:
  using MenuFactory = std::function<widgets::PopupMenuPanel*(AppPopupMenuButton* button)>;
  // Shows `child` (taken), or the vertical "more" icon when there is none.
  AppPopupMenuButton(QWidget* child, MenuFactory factory, QWidget* parent = nullptr);

  // The open menu (nullptr when closed).
  widgets::PopupMenuPanel* menu() const { return menu_; }
  QWidget* child() const { return child_; }
  void openMenu();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* child_;
  MenuFactory factory_;
  QPointer<widgets::PopupMenuPanel> menu_;
};

class CommonPopupMenuBuilder {
 public:
  // A menu button whose entries come from `options`, in order: 48 high, the option's icon (white
  // dark, black light) in one share of the width, 6 px, the label in six shares. Choosing one calls
  // `onSelected` with the option's value. Without `child` the button is a vertical "more" icon.
  static AppPopupMenuButton* buildPopupMenu(std::function<void(const QString& value)> onSelected,
                                            const QList<PopupMenuOption>& options, QWidget* child = nullptr,
                                            QWidget* parent = nullptr);
};
