// The state-file reader on arbitrary bytes. Whatever it accepts must survive a write and a
// second read unchanged, or the home window would drift from one start to the next.
#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/common/codec.h"
#include "fuzz_support.h"

#include <cstdlib>

namespace {

// The file format has no escape for a double quote inside a field, and a text file may be UTF-8:
// a hand-edited value holding a quote, or one whose GBK bytes also read as UTF-8 text (rare
// runs of GBK do), cannot come back as it was. The home window replaces such a volume or player
// at once.
bool representable(const QString& value)
{
    if (value.contains(u'"'))
        return false;
    const std::optional<QByteArray> bytes = yd::encodeGbk(value);
    return !bytes || yd::decodeText(*bytes) == value;
}

bool representable(const yd::SessionState& s)
{
    return representable(s.UserNo);
}

bool same(const yd::SessionState& a, const yd::SessionState& b)
{
    return a.UserNo == b.UserNo && a.userNoIsNumber == b.userNoIsNumber &&
           a.BookName == b.BookName && a.TextGroupFlag == b.TextGroupFlag;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static yd::fuzz::FixedClock clock;
    static yd::fuzz::NoPages pages;
    const QString folder = yd::fuzz::appFolder();
    yd::fuzz::writeFile(folder + QStringLiteral("/txt/init.txt"), data, size);
    yd::Session session({yd::AppFolder(folder), QString()}, clock, pages);
    session.ReadStateFile();
    const yd::SessionState first = session.state();
    session.WriteStateFile();
    session.ReadStateFile();
    // A value the GBK writer cannot store is dropped by the write; nothing else may change.
    QFile written(folder + QStringLiteral("/txt/init.txt"));
    if (written.size() > 0 && representable(first) && !same(first, session.state()))
        std::abort();
    return 0;
}
