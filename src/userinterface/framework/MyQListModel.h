#pragma once

#include "userinterface/framework/ItemListModel.h"
#include "userinterface/framework/MyQAbstractListModel.h"

// A list of items shown by their text form (ItemSupport): records of type T,
// held shared (the creator's own objects), or constants of the enumeration
// T. The rows and their operations are those of ItemListModel.
// Window thread only.
template <typename T>
class MyQListModel : public ItemListModel<ItemSupport::Item<T>, MyQAbstractListModel> {
    using Rows = ItemListModel<ItemSupport::Item<T>, MyQAbstractListModel>;

public:
    using typename Rows::List;

    explicit MyQListModel(const List& items, QObject* parent = nullptr) : Rows(items, parent) {}

    QVariant itemData(int row) const override { return ItemSupport::toVariant(this->rows().at(row)); }
    QString itemText(int row) const override { return ItemSupport::textForm(this->rows().at(row)); }
};
