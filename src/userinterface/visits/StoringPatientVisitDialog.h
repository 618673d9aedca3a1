#pragma once

#include "userinterface/visits/PatientVisitDialog.h"

#include <functional>
#include <memory>

class QCloseEvent;

// What the add and the edit visit dialogs share around the editor: the OK
// button that stores, the close question, and the order of a save
// (build, validate, store, then the steps after the store).
//
// The dialog counts as saved from the moment the store succeeded: a failure
// in a later step (the opener's call-back, say) is logged, and the success
// message and the close still follow. Otherwise a further OK would store
// the visit a second time.
//
// Window thread only.
class StoringPatientVisitDialog : public PatientVisitDialog {
    Q_OBJECT

public:
    void initialize() override;

    // The save of OK and of "Yes" to the close question; true when the
    // visit is stored (the window may close).
    bool save();

protected:
    StoringPatientVisitDialog() = default;
    void closeEvent(QCloseEvent* event) override;
    // Escape asks the close question too, as the title bar does.
    void reject() override;

    // Builds (or updates) the visit from the form; it is then validated.
    virtual std::shared_ptr<PatientVisit> visitToStore() = 0;
    // Stores the validated visit on the road of the program's mode.
    virtual void store(PatientVisit& visit) = 0;
    // After the store, before the success message; a failure is logged.
    virtual void afterStore(const std::shared_ptr<PatientVisit>& visit);
    virtual TextKey successMessage() const = 0;

private:
    void okButtonClicked();
    // The close question; true when the window may close (and then asks no
    // more).
    bool mayClose();
};
