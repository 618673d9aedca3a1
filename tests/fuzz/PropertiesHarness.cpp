// The properties reader of the text bundles: the bytes as a resource
// (strict UTF-8, then parsed) and, so that any code unit reaches the parser
// whatever the decoding says, as Latin-1 text. A parsed bundle must hold
// each of its keys once, in order, and find each.

#include "utility/UTF8Control.h"

#include <cstdint>
#include <cstdlib>

namespace {

void parse(const QString& text)
{
    try {
        const std::shared_ptr<const TextBundle> bundle = UTF8Control::bundleFromText(text);
        QStringList keys = bundle->keys();
        if (keys.removeDuplicates() != 0)
            std::abort();
        for (const QString& key : keys) {
            if (!bundle->containsOwn(key) || !bundle->find(key))
                std::abort();
        }
    } catch (const ResourceReadException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        parse(UTF8Control::decodeUtf8(bytes, QStringLiteral("fuzz.properties")));
    } catch (const ResourceReadException&) {
    }
    parse(QString::fromLatin1(bytes));
    return 0;
}
