// The frame of every question page: a card with a thin border and rounded corners, 335 wide (700
// from a window of 1200), its content centred; and the shared pieces of the pages: the question
// text, choice chips, picture cards and the Back / Continue row.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class AppButton;
class CommonButton;

class VidedOzoMainCard : public QWidget {
  Q_OBJECT
 public:
  // `width`: none for the standard width.
  explicit VidedOzoMainCard(std::optional<int> width = std::nullopt, QWidget* parent = nullptr);
  QVBoxLayout* content() const { return content_; }
  // Re-reads the window width (radius and width from 1200).
  void updateSize();
  static bool wide();
  // The width inside the card's padding.
  int contentWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 public:
  // Takes the height its content needs at its width (wrapped texts and chips included): the
  // scroll area above it asks for a size, not a height for a width.
  void fitHeight();

 private:
  std::optional<int> width_;
  QVBoxLayout* content_;
};

// The question text, in the question style (larger from 1200).
QLabel* questionLabel(const QString& text, QWidget* parent);

// A pill holding an option's title; highlighted while chosen. The whole chip takes taps.
class ChoiceChip : public QAbstractButton {
  Q_OBJECT
 public:
  ChoiceChip(const QString& title, QWidget* parent = nullptr);
  void setChosen(bool chosen);
  bool chosen() const { return chosen_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool chosen_ = false;
};

// A card with an SVG picture and texts (genders and body types); highlighted while chosen.
class PictureCard : public QAbstractButton {
  Q_OBJECT
 public:
  // `vertical`: the picture above the title (genders), else beside the title and subtitle.
  PictureCard(const QString& image, const QString& title, const QString& subtitle, bool vertical,
              QWidget* parent = nullptr);
  void setChosen(bool chosen);
  bool chosen() const { return chosen_; }
  void setPictureSize(int size);
  void setTitleFont(const QFont& font);
  void setSubtitleFont(const QFont& font);
  QSize sizeHint() const override { return minimumSize(); }
  // Where a card with the picture beside its texts draws the title and the wrapped subtitle.
  QRect titleRect() const;
  QRect subtitleRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kSubtitleGap = 2;
  QString image_, title_, subtitle_;
  bool vertical_;
  bool chosen_ = false;
  int pictureSize_ = 68;
  QFont titleFont_, subtitleFont_;
};

// The divider and the two buttons under a question: "Back" and "Continue".
class BackContinueRow : public QWidget {
  Q_OBJECT
 public:
  BackContinueRow(std::function<void()> onBack, std::function<void()> onContinue, QWidget* parent = nullptr);
  QAbstractButton* backButton() const;
  QAbstractButton* continueButton() const;
  void updateSize();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTheme();
  CommonButton* back_;
  AppButton* continue_;
};
