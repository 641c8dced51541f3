#include "host/qt/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "control/qt/Text.h"
#include "sysinfo/SafeText.h"

namespace ruroviz::qt {

namespace {

// The server's realm is its own text: no control character or reordering mark of it shows.
QString Shown(const QString& text) { return FromText(EscapeForTerminal(ToText(text))); }

}  // namespace

LoginDialog::LoginDialog(const QString& site, const QString& realm, const QString& user,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Anmeldung"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    QString text = QStringLiteral("%1 verlangt einen Benutzer und ein Kennwort.").arg(Shown(site));
    if (!realm.isEmpty()) {
        text += QStringLiteral("\nBereich: %1").arg(Shown(realm));
    }
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* fields = new QFormLayout;
    user_.setText(user);
    password_.setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("&Benutzer:"), &user_);
    fields->addRow(QStringLiteral("&Kennwort:"), &password_);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    (user.isEmpty() ? user_ : password_).setFocus();
}

std::optional<Login> AskLogin(QWidget* parent, const QString& site, const QString& realm,
                              const QString& user) {
    LoginDialog dialog(site, realm, user, parent);
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool given = dialog.exec() == QDialog::Accepted;
    QGuiApplication::restoreOverrideCursor();
    if (!given) {
        return std::nullopt;
    }
    Login login{dialog.User().text(), dialog.Password().text()};
    dialog.Password().clear();
    return login;
}

}  // namespace ruroviz::qt
