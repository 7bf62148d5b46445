/*
 * Keeps a copy of an attached ledger's entries with their counts, taken afresh each time the
 * ledger signals a change, and serves both to QML. A refresh drops the cached text, and the next
 * read of it formats the copy again.
 */
#include "controller/sessionlogbinding.h"

#include "common/timings.h"
#include "controller/notifier.h"
#include "ledger/ledgerline.h"
#include "ledger/sessioneventledger.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kavnir {

SessionLogBinding::SessionLogBinding(Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
{}

void SessionLogBinding::attach(SessionEventLedger *ledger)
{
    detach();
    m_ledger = ledger;
    if (!m_ledger)
        return;
    m_listener = connect(m_ledger, &SessionEventLedger::changed, this, &SessionLogBinding::refresh);
    refresh();
}

void SessionLogBinding::detach()
{
    // Without this a ledger attached earlier would go on triggering refresh(). On an empty
    // connection, as before the first attach, it has no effect.
    disconnect(m_listener);
    m_listener = {};
    // Entries, counts and text stay as they were, so the page keeps the last log after a detach.
    m_ledger = nullptr;
}

void SessionLogBinding::refresh()
{
    if (!m_ledger)
        return;
    m_entries = m_ledger->entries();
    m_counters = countLedgerEntries(m_entries);
    m_text.reset();
    Q_EMIT changed();
}

QString SessionLogBinding::text() const
{
    if (!m_text)
        m_text = formatLedgerLines(m_entries);
    return *m_text;
}

void SessionLogBinding::copyAll()
{
    if (m_entries.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(formatLedgerLines(m_entries));
    m_notifier.showToast(u"세션 LOG를 복사했습니다."_qs, timings().sessionLogCopiedToast);
}

} // namespace kavnir
