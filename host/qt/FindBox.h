#pragma once

// The "Suchen" box of the Qt window: a small modal dialog with a text field and the list of
// matches. Enter in the field lists every node whose text contains it (Form1::Find), or
// says "Nicht gefunden";
// choosing a line (Enter, a double click) goes to its node and closes the box; Escape
// closes it. It tells which key closed it, whose release is then still to come.

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <functional>

#include "host/Form1.h"

namespace ruroviz::qt {

class FindBox : public QDialog {
    Q_OBJECT
  public:
    // `goTo` is called with the chosen match's place in form.Matches().
    FindBox(Form1& form, std::function<void(std::size_t)> goTo, QWidget* parent);

    QLineEdit& Field() const { return *field_; }
    QListWidget& List() const { return *list_; }
    // The Qt key pressed in the box and not released when it closed (Escape, Enter); 0: none.
    int HeldKey() const { return held_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ListMatches();
    void Choose(const QModelIndex& line);

    Form1& form_;
    std::function<void(std::size_t)> goTo_;
    QLineEdit* field_;
    QListWidget* list_;
    int held_ = 0;
};

}  // namespace ruroviz::qt
