// Fuzz target: any bytes used as a technology template for each of the four
// shapes, with the template's own level setup and, in turn, every level as
// the spiral level: the spiral is built as Create builds it, checked, and
// written. Nothing may crash, hang or show undefined behaviour.

#include "sonproject.h"
#include "sontemplate.h"
#include "spiralcreation.h"

#include <cstdint>

namespace {

// The window's first-start values of every shape.
cSpiralParameters firstStart(int shape)
{
    cSpiralParameters p;
    p.shape = shape;
    p.radius = spiralIsDifferential(shape) ? 50 : 25;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cSonProject project;
    sonnetReadProject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &project);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(project, &metals, &functions);
    // Templates with thousands of levels are read, but building a spiral on
    // each of them is not what this target is for.
    if (metals.size() > 64)
        return 0;
    if (!spiralHasSpiralLevel(functions) && !functions.isEmpty())
        functions.first() = QStringLiteral("spiral");

    for (int shape = spiralRound; shape <= spiralNSidedDifferential; ++shape) {
        const cSpiralParameters p = firstStart(shape);
        if (spiralRadiusTooSmall(p, &project) || !spiralGeometryProblem(project, p, metals, functions).isEmpty())
            continue;
        cSonProject created = spiralBuildProject(project, p, metals, functions);
        created.EnforceStaircaseFill();
        sonnetWriteAnnotation(&created, sonLayerSetupTag, metals);
        sonnetWriteAnnotation(&created, sonFunctionSetupTag, functions);
        const QByteArray bytes = sonnetProjectBytes(created);
        if (bytes.isEmpty())
            __builtin_trap();
    }
    return 0;
}
