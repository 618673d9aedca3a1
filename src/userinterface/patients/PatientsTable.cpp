#include "userinterface/patients/PatientsTable.h"

#include "database/dao/PatientDAO.h"
#include "userinterface/framework/MyQDialog.h"
#include "userinterface/patients/PatientsTableModel.h"

#include <QRegularExpression>
#include <QTableView>

PatientSearch Utilities::patientSearchFor(const QString& text)
{
    PatientSearch criteria;
    if (text.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        criteria.identificationCardOrTelephoneOrMobileContains = text;
    else
        criteria.nameContains = text;
    return criteria;
}

void Utilities::populatePatientsTable(QTableView* view, const PatientSearch& criteria, const TableColumns& columns,
                                      const std::shared_ptr<PatientDAO>& dao,
                                      const std::function<QList<std::shared_ptr<Patient>>(const Payload&)>& clientSearch,
                                      int pageRows)
{
    QAbstractItemModel* model = nullptr;
    if (dao) {
        model = new PatientsTableModel(
            criteria, [dao](PatientSearch& page) { return dao->find(&page); }, columns, pageRows);
    } else {
        Payload envelope = MyQDialog::payload();
        envelope.patientSearch = std::make_shared<PatientSearch>(criteria);
        model = new MyQTableModel<Patient>(clientSearch(envelope), columns);
    }
    model->setParent(view);
    replaceModel(view, model);
}
