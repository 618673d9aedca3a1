#pragma once

#include "database/model/RecordDescriptor.h"

#include <QList>

#include <memory>

class AbstractModel;

// Helpers that work on any record, search-criteria record or envelope
// through its field table (RecordDescriptor): the fields its type declares,
// in declaration order. Class-level values of a record type are functions in
// C++, never fields of a table, so they are never visited. No state; every
// function may run on any thread, on objects that thread owns.
namespace Utilities {

// The one normalisation of typed-in text: every text field whose value is
// empty or holds only characters at or below U+0020 becomes none, in place;
// any other text is kept exactly, surrounding blanks included. Never fails:
// a failure (no object included) is written to the error output with what
// it was, the fields not yet visited stay as they were, and the call returns
// normally.
void nullEmptyStrings(Reflectable* bean);
inline void nullEmptyStrings(Reflectable& bean)
{
    nullEmptyStrings(&bean);
}

// Every field of the target's type is set from the source, in declaration
// order; child records and records held by reference are shared, not
// duplicated. A source of another type, or no object, throws
// std::invalid_argument before anything is copied.
void copyFields(const Reflectable* source, Reflectable* target);
inline void copyFields(const Reflectable& source, Reflectable& target)
{
    copyFields(&source, &target);
}

// Walks a record tree and leaves every list of child records that was never
// read from the database as none. In memory a list that was not loaded is
// already none (std::optional), so the walk only descends into the lists
// and records that are there; an element of a child list that is not a
// record throws std::bad_cast. No record, or no list, does nothing. The
// record trees have no cycles; none is guarded against.
void removeUninitializedCollections(AbstractModel* record);
template <class R>
void removeUninitializedCollections(const QList<std::shared_ptr<R>>* records)
{
    if (records == nullptr)
        return;
    for (const std::shared_ptr<R>& record : *records)
        removeUninitializedCollections(record.get());
}

} // namespace Utilities
