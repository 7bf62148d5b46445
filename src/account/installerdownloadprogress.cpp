/*
 * Keeps the state of one installer download and turns it into the texts and bar values of the
 * dialog. Each report replaces the previous numbers and signals a change. A failure is never
 * cleared: later reports still update the numbers, but the texts and the bar stay with the
 * failure.
 */
#include "account/installerdownloadprogress.h"

#include <algorithm>

namespace kavnir {

namespace {

QString megabytes(qint64 bytes)
{
    // One MB is 1048576 bytes here, so 1572864 gives "1.5".
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

bool hasUsableTotal(std::optional<qint64> total)
{
    // A stated 0 counts as unknown, which also keeps fraction() from dividing by zero.
    return total && *total > 0;
}

} // namespace

InstallerDownloadProgress::InstallerDownloadProgress(QString versionText, QObject *parent)
    : QObject(parent)
    , m_versionText(std::move(versionText))
{}

double InstallerDownloadProgress::fraction() const
{
    if (failed() || !hasUsableTotal(m_total))
        return 0.0;
    // Capped because more may arrive than was stated: 30 of 20 bytes gives 1.0.
    return std::min(1.0, double(m_received) / double(*m_total));
}

bool InstallerDownloadProgress::indeterminate() const
{
    return !failed() && !hasUsableTotal(m_total);
}

QString InstallerDownloadProgress::statusText() const
{
    if (failed())
        return u"자동 다운로드를 완료하지 못했습니다."_qs;
    if (m_started)
        return u"새 버전을 다운로드하고 있습니다."_qs;
    return u"설치파일 다운로드를 준비하고 있습니다."_qs;
}

QString InstallerDownloadProgress::progressText() const
{
    if (failed())
        return *m_failureMessage;
    if (!m_started)
        return u"잠시만 기다려 주세요."_qs;
    return downloadProgressLine(m_received, m_total);
}

void InstallerDownloadProgress::report(qint64 received, std::optional<qint64> total)
{
    m_started = true;
    m_received = received;
    m_total = total;
    Q_EMIT changed();
}

void InstallerDownloadProgress::fail(const QString &message)
{
    m_failureMessage = message;
    Q_EMIT changed();
}

void InstallerDownloadProgress::chooseManualDownload()
{
    // Before a failure the call does nothing.
    if (failed())
        Q_EMIT manualDownloadChosen();
}

QString downloadProgressLine(qint64 received, std::optional<qint64> total)
{
    if (hasUsableTotal(total))
        return megabytes(received) + u" / "_qs + megabytes(*total) + u" MB"_qs;
    return megabytes(received) + u" MB 다운로드됨"_qs;
}

} // namespace kavnir
