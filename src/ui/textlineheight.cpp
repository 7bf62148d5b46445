/*
 * Writes one block format over the whole document whenever the document, a setting or the contents
 * change.
 */
#include "ui/textlineheight.h"

#include <QQuickTextDocument>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace kavnir {

TextLineHeight::TextLineHeight(QObject *parent)
    : QObject(parent)
{}

void TextLineHeight::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    // Without this the previous document's changes would go on calling apply.
    QObject::disconnect(m_contentsConnection);
    m_document = document;
    m_textDocument = document ? document->textDocument() : nullptr;
    if (m_textDocument) {
        m_contentsConnection =
            connect(m_textDocument, &QTextDocument::contentsChanged, this, &TextLineHeight::apply);
    }
    Q_EMIT documentChanged();
    apply();
}

void TextLineHeight::setFactor(double factor)
{
    if (qFuzzyCompare(m_factor, factor))
        return;
    m_factor = factor;
    Q_EMIT factorChanged();
    apply();
}

void TextLineHeight::setHangingIndent(double indent)
{
    // qFuzzyCompare does not work when one value is 0, the default indent, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(m_hangingIndent + 1.0, indent + 1.0))
        return;
    m_hangingIndent = indent;
    Q_EMIT hangingIndentChanged();
    apply();
}

void TextLineHeight::apply()
{
    // Merging the format changes the document, which can signal contentsChanged and lead back
    // here; the flag ends that loop.
    if (!m_textDocument || m_applying)
        return;
    m_applying = true;
    QTextBlockFormat format;
    format.setLineHeight(m_factor * 100.0, QTextBlockFormat::ProportionalHeight);
    format.setLeftMargin(m_hangingIndent);
    // The negative indent cancels the left margin on a block's first line, so only wrapped lines
    // are moved in.
    format.setTextIndent(-m_hangingIndent);
    QTextCursor cursor(m_textDocument);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    m_applying = false;
}

} // namespace kavnir
