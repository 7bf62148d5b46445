#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace kavnir {

// The query key that makes every load of a notice page a new address, so neither the
// embedded browser nor a proxy on the way can hand back an old copy.
inline constexpr char16_t noticeQueryKey[] = u"_kavnir_notice";

// The pages the service publishes for the notices and main-features tabs.
QUrl noticesPageUrl(const QUrl &serviceHost);
QUrl featuresPageUrl(const QUrl &serviceHost);

// `page` with `noticeQueryKey` added or replaced by `microsSinceEpoch`; its other query
// keys stay as they are.
QUrl noticePageAddress(const QUrl &page, qint64 microsSinceEpoch);
// The same with the wall clock's current time.
QUrl noticePageAddress(const QUrl &page);

inline constexpr char noticeNotLoadedHtml[] =
    "<p style=\"color:#ff5454\">공지 페이지를 불러오지 못했습니다.</p>";
inline constexpr char noticeUnreachableHtml[] =
    "<p style=\"color:#ff5454\">서버 연결을 확인한 뒤 다시 시도해 주세요.</p>";

// What the fallback shows for one fetch: the page's HTML for a 200, one of the two red
// lines otherwise. No status means the server was never reached.
QString noticeHtmlForReply(std::optional<int> httpStatus, const QByteArray &contentType,
                           const QByteArray &body);

// Fetches `page` (with a fresh `noticeQueryKey`) past every cache and answers the HTML the
// fallback shows. A server that never answers within `deadline` counts as unreachable.
QCoro::Task<QString> loadNoticeHtml(QUrl page, std::chrono::milliseconds deadline);

} // namespace kavnir
