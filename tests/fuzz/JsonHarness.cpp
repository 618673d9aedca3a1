// The JSON reader and codec: the bytes as a tree, then decoded into every
// record kind, the search criteria, the report descriptors, Payload,
// CrashReport and LoginDetails, one object and a list of them. What decodes
// must survive its own round trip: encoded, decoded again and encoded once
// more, it gives the same text.

#include "JsonTypes.h"
#include "database/serialization/JsonCodec.h"
#include "database/serialization/JsonReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void requireRoundTrip(const QByteArray& encoded, const RecordDescriptor& type)
{
    try {
        if (JsonCodec::encode(*JsonCodec::decode(encoded, type)) != encoded)
            std::abort();
    } catch (const JsonCodec::JsonFormatException&) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<const RecordDescriptor*> allTypes = jsonTypes();
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        JsonCodec::parse(json);
    } catch (const JsonCodec::JsonFormatException&) {
    }
    for (const RecordDescriptor* type : allTypes) {
        try {
            const std::shared_ptr<Reflectable> object = JsonCodec::decode(json, *type);
            if (!object)
                std::abort();
            requireRoundTrip(JsonCodec::encode(*object), *type);
        } catch (const JsonCodec::JsonFormatException&) {
        }
        try {
            const ReflectableList objects = JsonCodec::decodeList(json, *type);
            for (const ReflectablePointer& object : objects) {
                if (!object)
                    std::abort();
            }
        } catch (const JsonCodec::JsonFormatException&) {
        }
    }
    return 0;
}
