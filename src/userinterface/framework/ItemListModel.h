#pragma once

#include "userinterface/framework/ItemSupport.h"

#include <QList>

#include <optional>
#include <utility>

// The rows of a table or list model and the operations the dialogs change
// them with, shared by MyQTableModel and MyQListModel. Base is the model's
// non-template part, which offers beginChange()/endChange() around a change.
//
// The list holds the creator's own objects, not copies. Every change
// announces one reset of the whole model, a removal that found nothing
// included; add(none) changes and announces nothing; changed() announces a
// change that a caller made to an item in place. Indexes must be in range.
// Window thread only.
template <typename ItemType, typename Base>
class ItemListModel : public Base {
public:
    using Item = ItemType;
    using List = QList<Item>;

    template <typename... BaseArguments>
    explicit ItemListModel(const List& items, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), valuesList(items)
    {
    }

    int size() const override { return static_cast<int>(valuesList.size()); }

    void add(const Item& item)
    {
        this->beginChange();
        valuesList.append(item);
        this->endChange();
    }
    void add(const List& items)
    {
        this->beginChange();
        valuesList.append(items);
        this->endChange();
    }
    // Before the item at the position; at the end when it is size().
    void insert(int position, const Item& item)
    {
        this->beginChange();
        valuesList.insert(position, item);
        this->endChange();
    }
    void add(const std::optional<List>& items)
    {
        if (items)
            add(*items);
    }
    void clear()
    {
        this->beginChange();
        valuesList.clear();
        this->endChange();
    }
    Item item(int index) const { return valuesList.at(index); }
    // A copy: changing it leaves the model alone.
    List items() const { return valuesList; }
    void remove(int index)
    {
        this->beginChange();
        valuesList.removeAt(index);
        this->endChange();
    }
    void remove(const Item& item)
    {
        this->beginChange();
        removeFirstEqual(item);
        this->endChange();
    }
    void remove(const List& items)
    {
        this->beginChange();
        for (const Item& item : items)
            removeFirstEqual(item);
        this->endChange();
    }
    void changed()
    {
        this->beginChange();
        this->endChange();
    }
    // The row of the first item equal to the given one; -1 when none.
    int indexOf(const Item& item) const
    {
        for (qsizetype position = 0; position < valuesList.size(); ++position) {
            if (ItemSupport::equal(valuesList.at(position), item))
                return static_cast<int>(position);
        }
        return -1;
    }

protected:
    const List& rows() const { return valuesList; }

private:
    void removeFirstEqual(const Item& item)
    {
        const int position = indexOf(item);
        if (position >= 0)
            valuesList.removeAt(position);
    }

    List valuesList;
};
