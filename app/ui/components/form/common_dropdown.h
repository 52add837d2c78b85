// A labelled dropdown whose list opens with a search box on top. `MyAccountDropdown<T>` shows any
// item type through its text form; the untyped base draws it and runs the search.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/reactive/rx.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The search rule: `text` stays when its lower-cased form contains the lower-cased search text.
bool dropdownItemMatches(const QString& text, const QString& search);

class AccountDropdownBase : public QFrame {
  Q_OBJECT
 public:
  struct Options {
    QString label{};
    int validityState = 0;  // 3: pending (orange frame)
    bool showLabel = false;
    bool isRequired = false;
    bool isCompact = false;
    int buttonHeight = 45;
    std::optional<int> buttonWidth{};
  };
  explicit AccountDropdownBase(Options options, QWidget* parent = nullptr);
  ~AccountDropdownBase() override;

  // The popup with its search box; nullptr while closed.
  QWidget* popup() const { return popup_; }
  QLineEdit* searchBox() const { return search_; }
  QPushButton* button() const { return button_; }
  // Texts the open list shows now (after the search).
  QStringList shownItems() const;
  void openPopup();
  // Chooses the shown entry at `row` of the open list.
  void chooseShown(int row);
  QString buttonText() const;
  void setValidityState(int state);

 protected:
  virtual QStringList itemTexts() const = 0;
  virtual void chosen(int index) = 0;  // index into itemTexts()
  // The text of the selected value; none: the label as placeholder.
  virtual std::optional<QString> selectedText() const = 0;
  void refresh();

 private:
  void applyLook();
  void filter(const QString& search);

  Options options_;
  QLabel* label_;
  QFrame* box_;
  QPushButton* button_;
  QPointer<QFrame> popup_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QList<int> shown_;  // indexes into itemTexts() of the rows shown
};

template <typename T>
class MyAccountDropdown : public AccountDropdownBase {
 public:
  struct Binding {
    reactive::Rx<QList<T>>* items = nullptr;          // the items (not owned)
    reactive::Rx<std::optional<T>>* value = nullptr;  // the selected value (not owned)
    std::function<QString(const T&)> text{};          // the text form of an item
    std::function<void(const T&)> onChanged{};        // receives the chosen item
  };
  MyAccountDropdown(Binding binding, Options options, QWidget* parent = nullptr)
      : AccountDropdownBase(std::move(options), parent), binding_(std::move(binding)) {
    binding_.items->listen(this, [this](const QList<T>&) { refresh(); });
    binding_.value->listen(this, [this](const std::optional<T>&) { refresh(); });
    refresh();
  }

 protected:
  QStringList itemTexts() const override {
    QStringList out;
    for (const T& item : binding_.items->value()) out.append(binding_.text(item));
    return out;
  }
  void chosen(int index) override {
    const QList<T>& items = binding_.items->value();
    if (index < 0 || index >= items.size()) return;
    if (binding_.onChanged) binding_.onChanged(items.at(index));
  }
  std::optional<QString> selectedText() const override {
    const auto& v = binding_.value->value();
    if (!v) return std::nullopt;
    return binding_.text(*v);
  }

 private:
  Binding binding_;
};
