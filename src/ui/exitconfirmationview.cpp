/*
 * Builds everything the exit dialog draws in one pass. The variant decides both which question is
 * asked and which colours, icon and text keys are painted. The question's texts are then copied
 * in, and the summary flag, bullets and button width are derived from them.
 */
#include "ui/exitconfirmationview.h"

#include "ui/questionbullets.h"
#include "ui/viewpalette.h"

namespace kavnir {

namespace {

constexpr int defaultYesWidth = 230;

void paintEndConnection(ExitConfirmationView &view)
{
    view.variant = u"end"_qs;
    view.accent = QColor::fromRgbF(1.0f, 0.33f, 0.33f);
    view.yesFill = QColor::fromRgbF(0.42f, 0.09f, 0.11f);
    view.yesBorder = QColor::fromRgbF(0.96f, 0.58f, 0.64f);
    view.yesText = QColor::fromRgbF(0.98f, 0.97f, 0.97f);
    view.icon = u"⏻"_qs;
    view.summaryKey = u"connection-end-summary"_qs;
    view.questionKey = u"connection-end-question"_qs;
    view.noKey = u"connection-end-no-button"_qs;
    view.yesKey = u"connection-end-yes-button"_qs;
}

void paintParkExit(ExitConfirmationView &view)
{
    view.variant = u"park"_qs;
    view.accent = QColor::fromRgbF(1.0f, 0.62f, 0.21f);
    view.yesFill = QColor::fromRgbF(0.11f, 0.33f, 0.19f);
    view.yesBorder = QColor::fromRgbF(0.56f, 0.86f, 0.62f);
    view.yesText = QColor::fromRgbF(1.0f, 0.97f, 0.9f);
    view.icon = u"◔"_qs;
    view.summaryKey = u"park-exit-summary"_qs;
    view.questionKey = u"park-exit-question"_qs;
    view.noKey = u"park-exit-no-button"_qs;
    view.yesKey = u"park-exit-yes-button"_qs;
}

} // namespace

ExitConfirmationView buildExitConfirmationView(ExitDialogVariant variant,
                                               const ExitQuestion &question)
{
    // The park dialog drops the caller's question altogether, so its texts cannot disagree with
    // its orange look.
    const ExitQuestion asked =
        variant == ExitDialogVariant::parkExit ? parkExitQuestion() : question;
    ExitConfirmationView view;
    if (variant == ExitDialogVariant::parkExit)
        paintParkExit(view);
    else
        paintEndConnection(view);
    // Mixed from the accent, so it has to come after the paint call; before it, the accent is
    // still an invalid colour.
    view.lightAccent = palette::mixColor(view.accent, Qt::white, 0.28);
    view.title = asked.title;
    view.summary = asked.summary;
    // A summary of spaces or line breaks alone counts as none, which keeps an empty box off the
    // dialog.
    view.showSummary = !asked.summary.trimmed().isEmpty();
    view.question = asked.question;
    view.bulleted = questionHasBullets(asked.question);
    // The full question stays in the view beside its bullets; without bullets the list is left
    // empty.
    if (view.bulleted)
        view.bullets = splitQuestionBullets(asked.question);
    view.yesLabel = asked.yesLabel;
    // A width of 390 is kept, while 0 or -5 becomes 230.
    view.yesWidth = asked.yesWidth > 0 ? asked.yesWidth : defaultYesWidth;
    return view;
}

} // namespace kavnir
