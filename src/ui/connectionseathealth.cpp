/*
 * Looks a health key up in a fixed table of Korean status lines, which is built once on the first
 * call.
 */
#include "ui/connectionseathealth.h"

#include <QHash>

namespace kavnir {

QString describeSeatHealth(const QString &seatHealth)
{
    static const QHash<QString, QString> texts{
        {u"alive"_qs, u"좌석 온라인 · 동일 PC 재열기 가능"_qs},
        {u"heartbeat_stale"_qs, u"좌석 생존신호 끊김 · 재열기 중지"_qs},
        {u"boot_changed"_qs, u"원격 PC 재부팅 감지 · 기존 세션 재열기 불가"_qs},
        {u"service_stopped"_qs, u"PC방 또는 좌석 서비스 중지"_qs},
        {u"cleanup"_qs, u"좌석 종료 정리 중"_qs},
        {u"launch_config_invalid"_qs, u"동일 PC 실행정보 재검증 실패"_qs},
        {u"seat_missing"_qs, u"기존 좌석 정보를 찾지 못함"_qs},
        {u"ended"_qs, u"사용 세션 종료됨"_qs},
        {u"network_unavailable"_qs, u"서버 확인 지연 · 재열기 일시 중지"_qs},
    };
    // The match is exact and case-sensitive, so an empty or unknown key, or "Alive" for "alive",
    // reads as still being checked.
    return texts.value(seatHealth, u"좌석 생존상태 확인 중"_qs);
}

} // namespace kavnir
