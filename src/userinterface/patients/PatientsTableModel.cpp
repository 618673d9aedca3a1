#include "userinterface/patients/PatientsTableModel.h"

#include "userinterface/framework/UtilitiesCallServerService.h"

#include <utility>

PatientsTableModel::PatientsTableModel(const PatientSearch& search, PageReader reader, const TableColumns& columns,
                                       int pageSize, QObject* parent)
    : MyQAbstractTableModel(columns, parent), search(search), reader(std::move(reader)),
      pageSize(pageSize < 1 ? 1 : pageSize)
{
    this->search.orderByCreationDateDescending = true;
    this->search.orderByNameAscending = false;
    this->search.afterPosition.reset();
    rows = readPage();
}

PatientsTableModel::Rows PatientsTableModel::readPage()
{
    PatientSearch page = search;
    page.limit = pageSize;
    Rows read = reader(page);
    ++pages;
    advance(read);
    return read;
}

void PatientsTableModel::advance(const Rows& page)
{
    const bool dated = search.afterPosition && search.afterPosition->creationDate;
    if (page.size() < pageSize) {
        // A page that ends early ends its part: the first page and the
        // undated part end the list; the dated part is followed by the
        // patients without a creation date.
        if (dated)
            search.afterPosition = PatientSearch::CreationOrderPosition{};
        else
            exhausted = true;
        return;
    }
    const Patient& last = *page.last();
    search.afterPosition = PatientSearch::CreationOrderPosition{last.creationDate, last.patientId};
}

bool PatientsTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !exhausted;
}

void PatientsTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || exhausted)
        return;
    Rows page;
    bool failed = true;
    Utilities::callServerService([&] {
        // The dated part may end exactly at a page's end: the next read is
        // then empty and the undated part follows at once.
        while (page.isEmpty() && !exhausted)
            page = readPage();
        failed = false;
    });
    if (failed) {
        // One message, not one per scroll step.
        exhausted = true;
        return;
    }
    if (page.isEmpty())
        return;
    const int first = size();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    rows.append(page);
    endInsertRows();
}
