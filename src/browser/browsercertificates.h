#pragma once

#include <QObject>
#include <QStringList>
#include <QWebEngineCertificateError>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// Hands a page's trust check the certificates that the browser rejected. The browser's
// error carries them only on its C++ side, out of the view's reach.
class BrowserCertificates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The chain (PEM, leaf first) of an error whose only fault is an issuer the browser
    // does not know; an empty list for any other fault, which no page may overrule.
    Q_INVOKABLE QStringList unknownIssuerChain(const QWebEngineCertificateError &error) const;
};

} // namespace kavnir
