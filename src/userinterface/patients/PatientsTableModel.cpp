#include "userinterface/patients/PatientsTableModel.h"

#include "userinterface/framework/UtilitiesCallServerService.h"

#include <QSet>

#include <limits>
#include <utility>

PatientsTableModel::PatientsTableModel(const PatientSearch& search, PageReader reader, const TableColumns& columns,
                                       int pageSize, Paging paging, QObject* parent)
    : MyQAbstractTableModel(columns, parent), search(ordered(search)), reader(std::move(reader)),
      pageSize(pageSize < 1 ? 1 : pageSize), paging(paging), nextLimit(this->pageSize)
{
    rows = readPage();
}

PatientsTableModel::PatientsTableModel(const PatientSearch& search, Rows firstPage, PageReader reader,
                                       const TableColumns& columns, int pageSize, Paging paging, QObject* parent)
    : MyQAbstractTableModel(columns, parent), search(ordered(search)), reader(std::move(reader)),
      pageSize(pageSize < 1 ? 1 : pageSize), paging(paging), nextLimit(this->pageSize)
{
    ++pages;
    rows = advance(firstPage, this->pageSize);
}

PatientSearch PatientsTableModel::ordered(const PatientSearch& search)
{
    PatientSearch base = search;
    base.orderByCreationDateDescending = true;
    base.orderByNameAscending = false;
    base.afterPosition.reset();
    base.limit.reset();
    return base;
}

PatientSearch PatientsTableModel::firstPageSearch(const PatientSearch& search, int pageSize)
{
    PatientSearch first = ordered(search);
    first.limit = pageSize < 1 ? 1 : pageSize;
    return first;
}

PatientsTableModel::Rows PatientsTableModel::readPage()
{
    PatientSearch page = search;
    const int limit = paging == Paging::Keyset ? pageSize : nextLimit;
    page.limit = limit;
    const Rows read = reader(page);
    ++pages;
    return advance(read, limit);
}

PatientsTableModel::Rows PatientsTableModel::advance(const Rows& page, int limit)
{
    if (paging == Paging::GrowingLimit) {
        const Rows added = newRows(page);
        if (page.size() < limit)
            exhausted = true;
        else
            nextLimit = limit > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max() : 2 * limit;
        return added;
    }
    const bool dated = search.afterPosition && search.afterPosition->creationDate;
    if (page.size() < limit) {
        // A page that ends early ends its part: the first page and the
        // undated part end the list; the dated part is followed by the
        // patients without a creation date.
        if (dated)
            search.afterPosition = PatientSearch::CreationOrderPosition{};
        else
            exhausted = true;
        return page;
    }
    const Patient& last = *page.last();
    search.afterPosition = PatientSearch::CreationOrderPosition{last.creationDate, last.patientId};
    return page;
}

PatientsTableModel::Rows PatientsTableModel::newRows(const Rows& answer) const
{
    if (rows.isEmpty())
        return answer;
    // The answer starts again from the first patient. The new rows are
    // those after the last one already shown, wherever the list changed on
    // the main computer meanwhile: a patient added ahead of the place is
    // left out, as a keyset page leaves him out, and one removed there
    // costs no row.
    QSet<qint64> shown;
    shown.reserve(rows.size());
    for (const std::shared_ptr<Patient>& patient : rows) {
        if (patient->patientId)
            shown.insert(*patient->patientId);
    }
    qsizetype from = answer.size();
    while (from > 0) {
        const std::optional<qint64>& key = answer.at(from - 1)->patientId;
        if (key && shown.contains(*key))
            break;
        --from;
    }
    return answer.mid(from);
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
    readingPage = true;
    Utilities::callServerService([&] {
        // The dated part may end exactly at a page's end, and on a client a
        // longer answer may bring nothing new: the next read follows at once.
        while (page.isEmpty() && !exhausted)
            page = readPage();
        failed = false;
    });
    readingPage = false;
    if (failed) {
        // One message, not one per scroll step.
        exhausted = true;
        return;
    }
    appendRows(rows, page);
}
