// Fuzz target: any bytes read as a project, written, read and written again;
// the two writes must be identical (reading what we wrote loses nothing and
// adds nothing).

#include "sonproject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cSonProject first;
    sonnetReadProject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &first);
    const QByteArray written = sonnetProjectBytes(first);

    cSonProject second;
    sonnetReadProject(written, &second);
    const QByteArray again = sonnetProjectBytes(second);
    if (written == again)
        return 0;

    const QList<QByteArray> a = written.split('\n');
    const QList<QByteArray> b = again.split('\n');
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a.at(i) != b.at(i)) {
            std::fprintf(stderr, "second write differs at line %lld:\n  first:  [%s]\n  second: [%s]\n",
                         static_cast<long long>(i + 1), a.at(i).constData(), b.at(i).constData());
            break;
        }
    }
    std::fprintf(stderr, "first write %lld bytes, second %lld bytes\n", static_cast<long long>(written.size()),
                 static_cast<long long>(again.size()));
    std::abort();
}
