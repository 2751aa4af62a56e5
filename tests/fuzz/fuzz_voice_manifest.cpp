// A voice pack's manifest as it comes in a pack from another computer: read, it holds only pairs
// that exist, and what it writes back reads again to the same manifest.
#include "core/voice/voice_manifest.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const std::optional<yd::voice::VoiceManifest> manifest =
        yd::voice::VoiceManifest::fromJson(json, &why);
    if (!manifest) {
        if (why.isEmpty())
            std::abort();
        return 0;
    }
    if (manifest->volume != 1 && manifest->volume != 2)
        std::abort();
    for (auto it = manifest->pairs.cbegin(); it != manifest->pairs.cend(); ++it) {
        if (!it.key().isValid())
            std::abort();
    }
    const QByteArray written = manifest->toJson();
    const std::optional<yd::voice::VoiceManifest> again =
        yd::voice::VoiceManifest::fromJson(written);
    if (!again || again->toJson() != written || again->pairs.size() != manifest->pairs.size())
        std::abort();
    return 0;
}
