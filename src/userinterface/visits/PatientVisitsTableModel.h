#pragma once

#include "database/model/PatientVisit.h"
#include "database/search/PatientVisitSearch.h"
#include "userinterface/framework/MyQAbstractTableModel.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>

// The rows of the visit history on a client: every patient's visits over a
// range may be tens of thousands at a large practice, and the main
// computer's visit search knows no order to page by, only a limit, which
// would cut an arbitrary part of the range. So the model reads the range
// from its end backwards in slices of time, each slice whole, newest first
// (PatientVisitOrder), as the view scrolls (canFetchMore / fetchMore): the
// slices do not overlap and follow each other in time, so the rows come in
// the order of the whole range. A slice is widened after one that held few
// visits and narrowed after one that held many, so that a read brings about
// a page.
//
// The search must bound both ends of the range (fromVisitDate and
// toVisitDate). The first read is made by the constructor, so that its
// failure reaches the caller and no model replaces the table's old one; a
// later one that fails is shown as a message once and ends the fetching.
// Window thread only.
class PatientVisitsTableModel final : public MyQAbstractTableModel {
    Q_OBJECT

public:
    using Rows = QList<std::shared_ptr<PatientVisit>>;
    using SliceReader = std::function<Rows(PatientVisitSearch& search)>;

    static constexpr int defaultPageSize = 200;

    PatientVisitsTableModel(const PatientVisitSearch& search, SliceReader reader, const TableColumns& columns,
                            int pageSize = defaultPageSize, QObject* parent = nullptr);

    std::shared_ptr<AbstractModel> record(int row) const override { return rows.at(row); }
    int size() const override { return static_cast<int>(rows.size()); }

    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    // How many slices were read so far.
    int slicesRead() const { return slices; }

private:
    // Reads slices back from the place until about a page has come or the
    // range's start is reached; throws what the reader throws.
    Rows readPage();

    PatientVisitSearch search;
    SliceReader reader;
    int pageSize;
    qint64 from = 0;       // the range's first millisecond
    qint64 sliceEnd = 0;   // the last millisecond of the next slice
    qint64 span = 0;       // the next slice's length in milliseconds
    Rows rows;
    int slices = 0;
    bool exhausted = false;
};
