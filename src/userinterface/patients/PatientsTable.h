#pragma once

#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "userinterface/framework/MyQAbstractTableModel.h"
#include "webservice/Payload.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class PatientDAO;
class QTableView;

// What the patients page and the patient chooser share: the rule that
// turns the typed text into criteria and the filling of their table.
// Window thread only.
namespace Utilities {

// The text as typed into nameContains, or, when it holds a digit 0-9
// (other scripts' digits do not count), into
// identificationCardOrTelephoneOrMobileContains.
PatientSearch patientSearchFor(const QString& text);

// Gives the view a new model over the patients the criteria find: on the
// main computer (a data access given) read lazily in pages of pageRows,
// newest first (PatientsTableModel); on a client the list that
// clientSearch returns for an envelope with the criteria. The old model is
// replaced only once the patients have arrived, so a failure (which goes
// to the caller) leaves the table as it was.
void populatePatientsTable(QTableView* view, const PatientSearch& criteria, const TableColumns& columns,
                           const std::shared_ptr<PatientDAO>& dao,
                           const std::function<QList<std::shared_ptr<Patient>>(const Payload&)>& clientSearch,
                           int pageRows);

} // namespace Utilities
