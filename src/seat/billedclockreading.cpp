/*
 * Words a server time check for the toast: 125 seconds read "2분 5초", and less than 60 reads as
 * under a minute, unless billing has not started and no second was counted.
 */
#include "seat/billedclockreading.h"

namespace kavnir {

QString formatBilledTime(bool billingStarted, qint64 recognisedSeconds)
{
    if (!billingStarted && recognisedSeconds < 1)
        return u"아직 서버 과금 시작 전"_qs;
    if (recognisedSeconds < 60)
        return u"약 1분 미만"_qs;
    return QString::number(recognisedSeconds / 60) + u"분 "_qs +
           QString::number(recognisedSeconds % 60) + u"초"_qs;
}

} // namespace kavnir
