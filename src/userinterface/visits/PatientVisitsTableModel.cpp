/*
 * Feeds a table with visits by reading a time range backwards, one slice after another, until a
 * page is filled. The constructor reads the first page directly into the rows; fetchMore() appends
 * later ones. Both go through readPage(), which moves the end of the next slice and adapts its
 * length.
 */
#include "userinterface/visits/PatientVisitsTableModel.h"

#include "userinterface/framework/UtilitiesCallServerService.h"
#include "userinterface/visits/PatientVisitOrder.h"

#include <algorithm>
#include <utility>

namespace {

// The first slice: an hour, widened at once where the range is quiet.
constexpr qint64 firstSpan = 3600LL * 1000;

} // namespace

PatientVisitsTableModel::PatientVisitsTableModel(const PatientVisitSearch& search, SliceReader reader,
                                                 const TableColumns& columns, int pageSize, QObject* parent)
    : MyQAbstractTableModel(columns, parent), search(search), reader(std::move(reader)),
      pageSize(pageSize < 1 ? 1 : pageSize)
{
    // The parameter hides the member, so this-> is needed. With a limit left on, the visits cut
    // from a slice would be lost, as the next slice ends before it.
    this->search.limit.reset();
    from = search.fromVisitDate ? search.fromVisitDate->toMSecsSinceEpoch() : 0;
    sliceEnd = search.toVisitDate ? search.toVisitDate->toMSecsSinceEpoch() : 0;
    span = firstSpan;
    exhausted = sliceEnd < from;
    if (!exhausted)
        rows = readPage();
}

PatientVisitsTableModel::Rows PatientVisitsTableModel::readPage()
{
    Rows page;
    while (!exhausted && page.size() < pageSize) {
        // Both ends are inclusive, hence the + 1: an end of 9,999,999 and a span of 3,600,000 give
        // a start of 6,400,000, and the next slice ends at 6,399,999.
        const qint64 sliceStart = std::max(from, sliceEnd - span + 1);
        PatientVisitSearch slice = search;
        slice.fromVisitDate = QDateTime::fromMSecsSinceEpoch(sliceStart);
        slice.toVisitDate = QDateTime::fromMSecsSinceEpoch(sliceEnd);
        const Rows read = reader(slice);
        ++slices;
        page.append(PatientVisitOrder::newestFirst(read));
        exhausted = sliceStart == from;
        sliceEnd = sliceStart - 1;
        // Aim the next slice at a page, from the rate of this one; at most
        // eight times wider or narrower at a step.
        const qint64 count = read.size();
        // An empty slice gives no rate and would divide by zero. Otherwise 50 visits in 3,600,000
        // ms with a page of 200 give 14,400,000 ms, within the eightfold bound of 28,800,000.
        if (count == 0)
            span *= 8;
        else
            span = std::clamp(span * pageSize / count, std::max<qint64>(1, span / 8), span * 8);
        span = std::clamp<qint64>(span, 1, 100LL * 365 * 86400 * 1000);
    }
    return page;
}

bool PatientVisitsTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !exhausted;
}

void PatientVisitsTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || exhausted)
        return;
    Rows page;
    // Cleared only after readPage() has returned, so it stays true if the read throws.
    bool failed = true;
    Utilities::callServerService([&] {
        page = readPage();
        failed = false;
    });
    if (failed) {
        // One message, not one per scroll step.
        exhausted = true;
        return;
    }
    appendRows(rows, page);
}
