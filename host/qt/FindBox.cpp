#include "host/qt/FindBox.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "control/qt/Text.h"

namespace ruroviz::qt {

namespace {

// Wide enough for a module's path with its process; the list shows about a dozen lines.
constexpr int kWidthInCharacters = 90;
constexpr int kListLines = 12;
constexpr char kNothingFound[] = "Nicht gefunden";

}  // namespace

FindBox::FindBox(Form1& form, std::function<void(std::size_t)> goTo, QWidget* parent)
    : QDialog(parent), form_(form), goTo_(std::move(goTo)) {
    setWindowTitle(QStringLiteral("Suchen"));
    setModal(true);
    field_ = new QLineEdit(this);
    field_->setText(FromText(form_.Searched()));
    field_->selectAll();
    list_ = new QListWidget(this);
    list_->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field_);
    layout->addWidget(list_);
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * kWidthInCharacters, metrics.height() * (kListLines + 3));
    connect(field_, &QLineEdit::returnPressed, this, &FindBox::ListMatches);
    // Enter on a line and a double click (the item view's activation) choose it.
    connect(list_, &QListWidget::activated, this, &FindBox::Choose);
    for (QObject* watched : {static_cast<QObject*>(field_), static_cast<QObject*>(list_),
                             static_cast<QObject*>(this)}) {
        watched->installEventFilter(this);
    }
}

bool FindBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) {
                held_ = key->key();
            } else if (key->key() == held_) {
                held_ = 0;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindBox::ListMatches() {
    list_->clear();
    for (const auto& match : form_.Find(ToText(field_->text()))) {
        list_->addItem(FromText(match.line));
    }
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
        list_->setFocus();
    } else {
        // Said in the list, which takes no choice of it; the field keeps the focus.
        auto* none = new QListWidgetItem(QString::fromUtf8(kNothingFound), list_);
        none->setFlags(Qt::NoItemFlags);
    }
}

void FindBox::Choose(const QModelIndex& line) {
    if (!line.isValid() || static_cast<std::size_t>(line.row()) >= form_.Matches().size() ||
        result() == QDialog::Accepted) {
        return;
    }
    accept();
    goTo_(static_cast<std::size_t>(line.row()));
}

}  // namespace ruroviz::qt
