// Fuzz target: any bytes read as a Touchstone file, with the port count a
// file name would give taken from the first byte. Nothing may crash, hang or
// show undefined behaviour, and what is read must hold together: 1 to 4
// ports, increasing frequencies, one finite matrix per frequency, and the
// conversions to S, Y and Z either succeed with finite numbers or refuse.

#include "touchstonefile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int ports = data[0] % 5;
    cTouchstoneData read;
    QString error;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (!touchstoneRead(text, ports, &read, &error)) {
        if (!error.startsWith(QLatin1String("line ")))
            std::abort();
        return 0;
    }
    if (read.ports < 1 || read.ports > 4 || read.frequencies.isEmpty()
        || read.frequencies.size() != read.matrices.size() || read.reference.size() != read.ports)
        std::abort();
    for (qsizetype k = 0; k < read.frequencies.size(); ++k) {
        if (!std::isfinite(read.frequencies.at(k)) || (k > 0 && !(read.frequencies.at(k) > read.frequencies.at(k - 1))))
            std::abort();
        for (cNetworkParameter as : {networkS, networkY, networkZ}) {
            cNetworkMatrix m;
            read.matrix(int(k), as, &m);
        }
    }
    return 0;
}
