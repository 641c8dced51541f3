#pragma once

// Texts between the tree (bytes) and Qt (UTF-16). The tree holds what the system services
// returned: UTF-8 on Linux and in our own literals, the ANSI code page (read here as
// Latin-1) in texts from an NT system. A text that is not valid UTF-8 is shown byte for
// byte as Latin-1 rather than with replacement characters, so nothing is lost.

#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>

namespace ruroviz::qt {

inline QString FromText(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError()) {
        return decoded;
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToText(const QString& text) { return text.toStdString(); }

}  // namespace ruroviz::qt
