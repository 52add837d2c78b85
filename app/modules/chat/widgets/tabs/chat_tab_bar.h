// The row of chips under a turn's question that switches what the turn shows: Answers, Sources
// (when the turn has a full source list) and Images (when it has image results). On wide layouts
// a chip hands its tab to the owner; on phone Sources opens a page of its own.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/message_model.h"

class QPushButton;

class ChatTabBar : public QWidget {
  Q_OBJECT
 public:
  using Callback = std::function<void(SelectedMessageTab)>;
  ChatTabBar(MessageModelPtr turn, Callback onSelected, ViewEnum view, QString tag, QWidget* parent = nullptr);

  // The tabs shown, left to right.
  QList<SelectedMessageTab> tabs() const;
  QPushButton* chip(SelectedMessageTab tab) const;
  // What pressing the chip does.
  void press(SelectedMessageTab tab);

  static QString label(SelectedMessageTab tab);
  // The usual owner's callback: the chosen tab becomes the turn's selected tab.
  static Callback selectingTabOf(MessageModelPtr turn);

 private:
  void build();
  void applyTheme();
  static QString _buildBorderSide();
  static int _buildBorderRadiusGeometry() { return 50; }

  MessageModelPtr _turn;
  Callback _onSelected;
  ViewEnum _view;
  QString _tag;
  QList<QPair<SelectedMessageTab, QPushButton*>> _chips;
};
