#include "enumeration/NumericConstant.h"

#include "utility/ProgramEnvironment.h"

namespace {

// Both development-dependent values are fixed together, on the first read of
// either, so they never disagree about the stage they were taken from.
struct FeedbackThresholds {
    qint32 minimumTimesProgramOpened;
    qint64 minimumDurationAfterFirstTime;
};

const FeedbackThresholds& feedbackThresholds()
{
    static const FeedbackThresholds thresholds = ProgramEnvironment::developmentStage()
        ? FeedbackThresholds{3, Q_INT64_C(3600000)}
        : FeedbackThresholds{18, Q_INT64_C(777600000)};
    return thresholds;
}

} // namespace

qint32 NumericConstant::MINIMUM_TIMES_PROGRAM_OPENED_BEFORE_FEEDBACK_APPEARS()
{
    return feedbackThresholds().minimumTimesProgramOpened;
}

qint64 NumericConstant::MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_AFTER_FIRST_TIME_IN_MILLISECONDS()
{
    return feedbackThresholds().minimumDurationAfterFirstTime;
}
