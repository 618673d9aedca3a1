#pragma once

#include "userinterface/framework/ItemListModel.h"
#include "userinterface/framework/MyQAbstractTableModel.h"

#include <memory>
#include <optional>

// A table whose rows are records of type T (an AbstractModel) and whose
// columns are named properties of them (TableColumns, in display order).
// The rows and their operations are those of ItemListModel: the creator's
// own record objects, so that a record an edit dialog changes in place is
// the row the table shows once changed() was called.
//
// A page that holds a whole practice fetches its rows in parts: derive and
// override canFetchMore()/fetchMore(), adding each part with add().
// Window thread only.
template <typename T>
class MyQTableModel : public ItemListModel<std::shared_ptr<T>, MyQAbstractTableModel> {
    using Rows = ItemListModel<std::shared_ptr<T>, MyQAbstractTableModel>;

public:
    using typename Rows::List;

    MyQTableModel(const List& rows, const TableColumns& columns, QObject* parent = nullptr)
        : Rows(rows, columns, parent)
    {
    }
    MyQTableModel(const std::optional<List>& rows, const TableColumns& columns, QObject* parent = nullptr)
        : Rows(rows.value_or(List()), columns, parent)
    {
    }

    std::shared_ptr<AbstractModel> record(int row) const override { return this->rows().at(row); }
};
