/*
 * Turns typed text into search criteria and puts a lazily read table model behind a view. Both
 * ways of filling end in replaceModel(), after the new model has been built. The reader inside the
 * model does the fetching, either through the data access or through an envelope sent by the
 * client search.
 */
#include "userinterface/patients/PatientsTable.h"

#include "database/dao/PatientDAO.h"
#include "userinterface/framework/MyQDialog.h"
#include "userinterface/patients/PatientsTableModel.h"

#include <QRegularExpression>
#include <QTableView>

PatientSearch Utilities::patientSearchFor(const QString& text)
{
    PatientSearch criteria;
    // One digit decides for the whole text: "Ali 7" searches the numbers, "Ali" the names. An
    // empty text goes to the names.
    if (text.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        criteria.identificationCardOrTelephoneOrMobileContains = text;
    else
        criteria.nameContains = text;
    return criteria;
}

PatientsTableModel::PageReader Utilities::clientPatientPages(const ClientPatientSearch& clientSearch)
{
    // The envelope is captured once, and each page works on its own copy, so requests do not share
    // criteria.
    return [clientSearch, envelope = MyQDialog::payload()](PatientSearch& page) {
        Payload request = envelope;
        request.patientSearch = std::make_shared<PatientSearch>(page);
        return clientSearch(request);
    };
}

void Utilities::populatePatientsTable(QTableView* view, const PatientSearch& criteria, const TableColumns& columns,
                                      const std::shared_ptr<PatientDAO>& dao, const ClientPatientSearch& clientSearch,
                                      int pageRows)
{
    QAbstractItemModel* model = nullptr;
    if (dao) {
        // The reader holds a share of the data access, which therefore lives as long as the model
        // can ask for pages.
        model = new PatientsTableModel(
            criteria, [dao](PatientSearch& page) { return dao->find(&page); }, columns, pageRows);
    } else {
        model = new PatientsTableModel(criteria, clientPatientPages(clientSearch), columns, pageRows,
                                       PatientsTableModel::Paging::GrowingLimit);
    }
    // From here the view owns the model; if the constructor threw, the view was never touched.
    model->setParent(view);
    replaceModel(view, model);
}

void Utilities::populatePatientsTable(QTableView* view, const PatientSearch& criteria,
                                      QList<std::shared_ptr<Patient>> firstPage, const TableColumns& columns,
                                      const ClientPatientSearch& clientSearch, int pageRows)
{
    // The page is moved in, so this way needs no request of its own before the rows show.
    auto* model = new PatientsTableModel(criteria, std::move(firstPage), clientPatientPages(clientSearch), columns,
                                         pageRows, PatientsTableModel::Paging::GrowingLimit, view);
    replaceModel(view, model);
}
