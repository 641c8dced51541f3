#pragma once

// The box that asks for a server's user and password when it answers 401: "Anmeldung",
// the site and the server's realm, a user field, a password field that shows no letter,
// and OK / "Abbrechen". What is typed is handed to the caller and kept nowhere else.

#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <optional>

namespace ruroviz::qt {

struct Login {
    QString user;
    QString password;
};

class LoginDialog final : public QDialog {
    Q_OBJECT

  public:
    // `site`: "HOST:PORT"; `realm`: what the server calls what it guards (may be empty).
    LoginDialog(const QString& site, const QString& realm, const QString& user, QWidget* parent);
    QLineEdit& User() { return user_; }
    QLineEdit& Password() { return password_; }

  private:
    QLineEdit user_;
    QLineEdit password_;
};

// Shows the box modal over `parent` (the arrow cursor over it, whatever the window shows);
// nullopt where it was cancelled.
std::optional<Login> AskLogin(QWidget* parent, const QString& site, const QString& realm,
                              const QString& user);

}  // namespace ruroviz::qt
