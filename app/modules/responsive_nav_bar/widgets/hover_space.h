// The shell's hover panel of spaces: the spaces page and the create action, then the user's
// spaces in two sections, shared and private.
#pragma once

#include <QWidget>
#include <optional>

class QAbstractButton;
class QVBoxLayout;
class QLabel;
class SpaceController;
namespace widgets {
class SvgIconButton;
}

class HoverSpace : public QWidget {
  Q_OBJECT
 public:
  // Registers the space services it needs when they are not registered yet.
  explicit HoverSpace(QWidget* parent = nullptr);

  SpaceController* spaceController() const { return spaceController_; }
  // The header's close button, as the history panel has: it closes the panel, pinned or not.
  QAbstractButton* closeButton() const;
  // The entries of one section as they are built now (the shared spaces or the others).
  QWidget* getSpaceWidget(bool shared);
  // A space's title as an entry shows it: at most 20 characters, then "...".
  static QString displayTitle(const std::optional<QString>& title);
  // Builds both sections again from the space controller's list.
  void rebuild();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyTheme();
  QWidget* section(const QString& heading, bool shared);

  SpaceController* spaceController_;
  QLabel* title_;
  widgets::SvgIconButton* close_;
  QVBoxLayout* sections_;
  QWidget* sectionsHost_;
};
