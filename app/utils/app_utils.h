// Layout helpers: the width chooser by the application's breakpoints, and keyboard focus.
#pragma once

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

enum class FormFactor { phone, tablet, desktop };

// The logical width of the application window (the main window; the widest top-level otherwise).
double appWindowWidth();
// Tests set the width the chooser reads (nullopt: the real window).
void setAppWindowWidthOverride(std::optional<double> width);

inline FormFactor formFactorForWidth(double width) {
  if (width >= 1200) return FormFactor::desktop;
  if (width >= 600) return FormFactor::tablet;
  return FormFactor::phone;
}

template <typename T>
T responsive(T value, std::optional<T> mobile = std::nullopt, std::optional<T> tablet = std::nullopt,
             std::optional<T> desktop = std::nullopt) {
  switch (formFactorForWidth(appWindowWidth())) {
    case FormFactor::desktop:
      return desktop ? *desktop : value;
    case FormFactor::tablet:
      return tablet ? *tablet : value;
    case FormFactor::phone:
      return mobile ? *mobile : value;
  }
  return value;
}

// Removes the input focus from the focused control (ends text entry).
void hideKeyboard();

// How far a control floating over the bottom of a page reaches into it (the phone layout's coin
// button, docked in the middle of its bottom bar). A scrolling page keeps that much free below
// its last row, so the row can scroll clear of the control. 0 for a page outside such a holder.
int bottomOverlap(const QWidget* page);
// Set by the shell on the widget that holds its pages.
void setBottomOverlap(QWidget* holder, int overlap);
// Calls `apply` with bottomOverlap(page) whenever it changes while the page is shown or resized
// (and once the page is first shown), so the page can keep that much free below its last row.
void followBottomOverlap(QWidget* page, std::function<void(int)> apply);
