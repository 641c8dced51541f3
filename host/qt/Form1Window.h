#pragma once

// The Qt window of Form1: title "Ruroviz", a fixed client area of 11160 x 7710 twips at
// the screen's resolution, no minimise or maximise box, the close box, no taskbar entry,
// its whole frame centred on the screen; the four command buttons and Zevudar1 at their
// twip places, in tab order. The window's logic is Form1's; this class only lays it out and
// relays clicks. What the window manager must know is set before the window is mapped
// (WindowManager.h).
//
// Keys: Tab walks the tab order; Alt with an access key, Space, and Enter press a button;
// Ctrl+F opens the "Suchen" box (FindBox.h), F3 goes to the next match. In the tree these
// two reach the control's host first, as every key does (KeyDown, KeyPress, KeyUp); they
// act once released, where the host swallowed neither press nor release. The key that
// closes the box is the box's: its release reaches no other widget.
//
// The title is Form1's (the source's name); the icon is the desktop entry's, picture 2.

#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "control/qt/ZevudarWidget.h"
#include "host/Form1.h"
#include "host/Form1Layout.h"

namespace ruroviz::qt {

// A twips rectangle in pixels at `dotsPerInch`.
QRect PixelRectOf(const form1::Rect& twips, double dotsPerInch);

// Where a window's client area goes so that its whole frame (the client area plus `frame`)
// is centred in `available`; a frame larger than that starts at its top or left edge, so
// that the title bar stays on the screen.
QPoint CentredClientPosition(const QSize& client, const QMargins& frame, const QRect& available);

// Picture 2 of the control (the process hierarchy) at the desktop icon sizes, scaled by
// whole pixels as scripts/make-icons.sh scales it for the desktop entry.
QIcon WindowIcon();

class Form1Window : public QWidget {
    Q_OBJECT
  public:
    // `form` must outlive the window.
    explicit Form1Window(Form1& form, QWidget* parent = nullptr);

    ZevudarWidget& Zevudar1() const { return *zevudar1_; }
    // The button of the btnCommand array with `index`; nullptr for an unused index.
    QPushButton* btnCommand(int index) const;
    // The buttons and the control in tab order.
    std::vector<QWidget*> TabOrder() const;
    double DotsPerInch() const;

    // Ctrl+F: the modal "Suchen" box, until it is closed.
    void OpenFindBox();
    // F3: the next match of the last search; the box where nothing was looked for yet.
    void FindNext();
    // A failure of the control's, shown in the error box; the window lives on.
    void ReportError(const std::exception& error);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The focus is drawn whenever the window is active, not only after the first Tab.
    void changeEvent(QEvent* event) override;
    // Enter on a focused button presses it, as Space does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Ctrl+F and F3, as the tree and the buttons pass them on.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void Click(int index);
    // Selects node `index` in the tree view and scrolls to it (Form1 clicked it).
    void Select(std::uint32_t index);
    void TellWindowManager();
    void Centre();

    Form1& form_;
    ZevudarWidget* zevudar1_;
    std::vector<std::pair<int, QPushButton*>> buttons_;
    // The Qt key of a find key pressed and not yet released (0: none), and of the key that
    // closed the box, whose release is the box's.
    int pendingFindKey_ = 0;
    int releaseToSwallow_ = 0;
};

// Qt::Key_F for Ctrl+F, Qt::Key_F3 for F3 alone; 0 for any other key.
int FindKeyOf(const QKeyEvent& event);

}  // namespace ruroviz::qt
