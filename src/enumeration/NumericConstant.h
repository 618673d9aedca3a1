#pragma once

#include <QtGlobal>

// The fixed numbers of the program under one name each. Most are
// compile-time constants; the two feedback thresholds that differ in the
// development stage are functions, fixed on their first call from
// ApplicationState::developmentStage() and unchanged afterwards.
// Every member may be read from any thread.
class NumericConstant {
public:
    NumericConstant() = delete;

    // TCP port of the main computer's web service.
    static constexpr qint32 SERVER_PORT = 10456;
    // The discovery request goes to this UDP port; the answer comes back on this TCP port.
    static constexpr qint32 MULTICAST_PORT = 10465;
    // Default time-out of the web-service clients.
    static constexpr qint32 CONNECTION_TIMEOUT_IN_MILLISECONDS = 16000;
    // Minutes between two runs of the offline synchronisation.
    static constexpr qint32 SYNCHRONIZATION_DELAY_IN_MINUTES = 60;
    // Records per batch of the offline synchronisation.
    static constexpr qint32 SYNCHRONIZATION_DEFAULT_BATCH_SIZE = 90;
    static constexpr qint32 MAXIMUM_NUMBER_OF_FAILED_SYNCHRONIZATION_ATTEMPTS = 9;

    // The least start count ("notpo") at which the feedback prompt may be offered:
    // 18, or 3 in the development stage.
    static qint32 MINIMUM_TIMES_PROGRAM_OPENED_BEFORE_FEEDBACK_APPEARS();
    // The prompt is offered only while it has been shown at most this many times.
    static constexpr qint32 MAXIMUM_NUMBER_OF_TIMES_ALLOWED_FOR_SHOWING_FEEDBACK_DIALOG = 9;
    // Least time after a decline, while the user never accepted, before the prompt
    // comes again: nine days, or one hour in the development stage.
    static qint64 MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_AFTER_FIRST_TIME_IN_MILLISECONDS();
    // Least time after an acceptance (and after a decline once ever accepted): 99 days,
    // which does not fit into 32 bits.
    static constexpr qint64 MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_IF_USER_SELECTED_YES_IN_MILLISECONDS =
        Q_INT64_C(8553600000);
};
