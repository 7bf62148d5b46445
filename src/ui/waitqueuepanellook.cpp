/*
 * Picks the texts, fills and flags of the wait-queue card in one pass, without keeping state. An
 * offered entry returns early with its own call to action; other statuses share one headline and
 * differ only in fill and border.
 */
#include "ui/waitqueuepanellook.h"

#include "ui/viewpalette.h"

namespace kavnir {

WaitQueuePanelLook deriveWaitQueuePanelLook(const QString &status, const QString &countdownText,
                                            bool busy)
{
    WaitQueuePanelLook look;
    // Both offered statuses get the same look; any difference between them has to come in through
    // countdownText.
    look.offered = status == u"offered" || status == u"offeredUnknown";
    look.buttonsEnabled = !busy;
    if (look.offered) {
        look.clickable = !busy;
        look.headline = busy ? u"처리 중…"_qs : u"지금 접속하기"_qs;
        look.guide = u"PC가 할당되었습니다. 서버 기준 "_qs + countdownText +
                     u"\n5분 안에 지금 접속해 주세요."_qs;
        look.idleFill = QColor(0xFF, 0x9E, 0x35);
        look.hoverFill = QColor(0xFF, 0xB4, 0x5F);
        look.pressedFill = QColor(0xD9, 0x7F, 0x1C);
        look.borderColor = QColor(0xFF, 0xC9, 0x8A);
        look.textColor = QColor(0x1A, 0x0E, 0x02);
        // While busy the card is not clickable, so hover and press must not change its fill.
        if (busy) {
            look.hoverFill = look.idleFill;
            look.pressedFill = look.idleFill;
        }
        return look;
    }
    // From here on clickable and guide keep their defaults: false and empty.
    look.headline = u"예약 안내"_qs;
    look.textColor = palette::text;
    if (status == u"notifying") {
        look.idleFill = QColor(0x4A, 0x3C, 0x12);
        look.borderColor = QColor(0xE8, 0xC2, 0x4A);
    } else {
        look.idleFill = QColor(0x11, 0x14, 0x16);
        look.borderColor = QColor(0x3B, 0x42, 0x48);
    }
    look.hoverFill = look.idleFill;
    look.pressedFill = look.idleFill;
    return look;
}

} // namespace kavnir
