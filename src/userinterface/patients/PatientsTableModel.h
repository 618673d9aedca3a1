#pragma once

#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "userinterface/framework/MyQAbstractTableModel.h"

#include <QList>

#include <functional>
#include <memory>

// The rows of the patients page on the main computer: a practice may hold a
// million patients, so the table reads them in pages, newest creation
// first (then the key descending), as the view scrolls (canFetchMore /
// fetchMore). Each page continues from the last row read (keyset paging on
// the creation date and the key), so that a page costs the same however
// deep it lies and the rows come in the order of the whole list.
//
// The page reader runs the search (PatientDAO::find on the main computer);
// the model gives it the base search with the limit and the place set. The
// first page is read by the constructor, so that its failure reaches the
// caller (the search action) and no model replaces the table's old one. A
// later page that fails is shown as a message once and ends the fetching.
// Window thread only.
class PatientsTableModel final : public MyQAbstractTableModel {
    Q_OBJECT

public:
    using Rows = QList<std::shared_ptr<Patient>>;
    using PageReader = std::function<Rows(PatientSearch& search)>;

    static constexpr int defaultPageSize = 200;

    PatientsTableModel(const PatientSearch& search, PageReader reader, const TableColumns& columns,
                       int pageSize = defaultPageSize, QObject* parent = nullptr);

    std::shared_ptr<AbstractModel> record(int row) const override { return rows.at(row); }
    int size() const override { return static_cast<int>(rows.size()); }

    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    // How many pages were read so far.
    int pagesRead() const { return pages; }

private:
    // Reads the page after the current place; throws what the reader throws.
    Rows readPage();
    // Moves the place past the page that was read.
    void advance(const Rows& page);

    PatientSearch search;
    PageReader reader;
    int pageSize;
    Rows rows;
    int pages = 0;
    bool exhausted = false;
};
