/*
 * Works on objects through their field tables, reading and writing each field with the accessors
 * of its descriptor instead of code written for one type. The three operations are independent and
 * keep no state, but they treat failure differently. Turning blank texts into none catches every
 * exception and reports it on the error output, while copying and walking let exceptions reach the
 * caller. Copying passes field values on as they are, so it is one level deep, whereas the walk
 * recurses into child records and lists of them.
 */
#include "database/serialization/UtilitiesReflection.h"

#include "database/model/AbstractModel.h"

#include <QByteArray>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace Utilities {

namespace {

// The error output, not the log: a blank-text clean-up that cannot run is a
// programming fault to see while developing, not an event to report.
void writeFailure(const char* operation, const char* what)
{
    std::fprintf(stderr, "%s failed: %s\n", operation, what);
    // Pushes the message out at once, so that it isn't held back if the stream has been given a
    // buffer.
    std::fflush(stderr);
}

} // namespace

void nullEmptyStrings(Reflectable* bean)
{
    try {
        // The exception is raised inside the try, so a missing object takes the same reporting
        // path as a failure in the model code and the caller still gets a normal return.
        if (bean == nullptr)
            throw std::invalid_argument("no object was given");
        // The qualified name picks the model's own function; the one in this namespace takes the
        // same kind of argument and would call itself.
        AbstractModel::nullEmptyStrings(*bean);
    } catch (const std::exception& failure) {
        // Only the exception's own text is written, not the object or its field values.
        writeFailure("nullEmptyStrings", failure.what());
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to print, yet it must be
        // stopped here as well to keep the promise that this call never throws.
        writeFailure("nullEmptyStrings", "unknown failure");
    }
}

void copyFields(const Reflectable* source, Reflectable* target)
{
    // This test has to come first, because the type comparison below dereferences both pointers.
    if (source == nullptr || target == nullptr)
        throw std::invalid_argument("copyFields needs a source and a target");
    // Both the runtime class and the identity of the descriptor must agree. The loop below applies
    // the target's accessors to the source, so an object of a base or sibling class is refused
    // even if its fields look alike.
    if (typeid(*source) != typeid(*target) || &source->descriptor() != &target->descriptor())
        throw std::invalid_argument("copyFields needs a source of the target's own type");
    // Every field is overwritten, including with none when the source holds none. If a setter
    // throws part of the way through, the fields before it keep their new values, as nothing is
    // rolled back.
    for (const FieldDescriptor& field : target->descriptor().fields)
        field.set(*target, field.get(*source));
}

// Depth-first walk that reads fields and sets none. Recursion ends at a null record or at one
// without child records, and its depth equals that of the record tree.
void removeUninitializedCollections(AbstractModel* record)
{
    // Callers rely on this: an absent child, or one that is not an AbstractModel, arrives here as
    // a null pointer.
    if (record == nullptr)
        return;
    for (const FieldDescriptor& field : record->descriptor().fields) {
        if (field.kind == FieldKind::Record) {
            // The local pointer shares ownership of the child for as long as the recursion below
            // works on it.
            const ReflectablePointer child = field.get(*record).value<ReflectablePointer>();
            // Only records are walked; another kind of object is left as it is.
            removeUninitializedCollections(dynamic_cast<AbstractModel*>(child.get()));
        } else if (field.kind == FieldKind::RecordList) {
            const QVariant value = field.get(*record);
            // An invalid variant stands for a list that is none, which differs from a loaded list
            // with no elements; there is nothing to descend into.
            if (!value.isValid())
                continue;
            for (const ReflectablePointer& child : value.value<ReflectableList>()) {
                // Empty elements are skipped before the cast below, which needs an object to refer
                // to.
                if (!child)
                    continue;
                // The cast is to a reference, so an element of another kind throws std::bad_cast,
                // unlike the pointer cast for a single child above, which yields null and is
                // passed over.
                removeUninitializedCollections(&dynamic_cast<AbstractModel&>(*child));
            }
        }
    }
}

} // namespace Utilities
