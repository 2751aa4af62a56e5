// The list-input reader on arbitrary decoded text: fields and numbers in any order must never
// read out of bounds or loop, and every call must make progress until the end.
#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/numbers.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned pattern = data[0];
    const QString text =
        yd::decodeGbk(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    yd::ListInput input(text);
    int reads = 0;
    while (!input.atEnd()) {
        if (++reads > text.size() + 1)
            std::abort(); // a read that consumed nothing would loop forever
        if (pattern & (1u << (reads % 8))) {
            (void)input.nextNumber();
        } else if (!input.nextField()) {
            break;
        }
    }
    (void)yd::parseWholeNumber(text);
    return 0;
}
