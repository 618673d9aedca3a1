#pragma once

#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/patients/PatientsTableModel.h"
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

// A search operation of the main computer's service (searchPatients,
// findPatientForSelection) for an envelope.
using ClientPatientSearch = std::function<QList<std::shared_ptr<Patient>>(const Payload&)>;

// The page reader of a client: each page goes in an envelope of the
// logged-in user (MyQDialog::payload, taken now) with the page's criteria.
PatientsTableModel::PageReader clientPatientPages(const ClientPatientSearch& clientSearch);

// Gives the view a new model over the patients the criteria find, read
// lazily in pages of pageRows, newest first (PatientsTableModel): on the
// main computer (a data access given) by keyset, on a client through
// clientSearch with a growing limit. The old model is replaced only once
// the first page has arrived, so a failure (which goes to the caller)
// leaves the table as it was.
void populatePatientsTable(QTableView* view, const PatientSearch& criteria, const TableColumns& columns,
                           const std::shared_ptr<PatientDAO>& dao, const ClientPatientSearch& clientSearch,
                           int pageRows);

// Gives the view a new model over a first page that was read elsewhere for
// PatientsTableModel::firstPageSearch(criteria, pageRows) on a client; the
// later pages come through clientSearch.
void populatePatientsTable(QTableView* view, const PatientSearch& criteria,
                           QList<std::shared_ptr<Patient>> firstPage, const TableColumns& columns,
                           const ClientPatientSearch& clientSearch, int pageRows);

} // namespace Utilities
