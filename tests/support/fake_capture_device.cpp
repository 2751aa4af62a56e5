#include "support/fake_capture_device.h"

namespace yd::test {

void FakeCaptureDevice::setFormat(const WaveFormat& f)
{
    log << QStringLiteral("setFormat %1 %2 %3 %4 %5")
               .arg(f.alignment)
               .arg(f.bitsPerSample)
               .arg(f.samplesPerSec)
               .arg(f.channels)
               .arg(f.bytesPerSec);
}

QStringList FakeCaptureDevice::take()
{
    QStringList out;
    out.swap(log);
    return out;
}

} // namespace yd::test
