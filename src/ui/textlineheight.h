#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

namespace kavnir {

// Editable text areas have no line height or indent of their own; this keeps every
// block of their document at a proportional line height and, when asked, a hanging
// indent (a wrapped line starts under the first line's text, not at its left edge),
// also after the text is replaced.
class TextLineHeight : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged)
    Q_PROPERTY(
        double hangingIndent READ hangingIndent WRITE setHangingIndent NOTIFY hangingIndentChanged)

public:
    explicit TextLineHeight(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    double factor() const { return m_factor; }
    void setFactor(double factor);
    double hangingIndent() const { return m_hangingIndent; }
    void setHangingIndent(double indent);

Q_SIGNALS:
    void documentChanged();
    void factorChanged();
    void hangingIndentChanged();

private:
    void apply();

    QPointer<QQuickTextDocument> m_document;
    QPointer<QTextDocument> m_textDocument;
    QMetaObject::Connection m_contentsConnection;
    double m_factor = 1.0;
    double m_hangingIndent = 0.0;
    bool m_applying = false;
};

} // namespace kavnir
