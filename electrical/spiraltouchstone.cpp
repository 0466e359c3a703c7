#include "spiraltouchstone.h"

void scatteringFromAdmittance(const std::complex<double> y[2][2], double z0, std::complex<double> s[2][2])
{
    // S = (I - z0 Y)(I + z0 Y)^-1, both 2 x 2.
    using complex = std::complex<double>;
    const complex a[2][2] = {{1.0 - z0 * y[0][0], -z0 * y[0][1]}, {-z0 * y[1][0], 1.0 - z0 * y[1][1]}};
    const complex b[2][2] = {{1.0 + z0 * y[0][0], z0 * y[0][1]}, {z0 * y[1][0], 1.0 + z0 * y[1][1]}};
    const complex det = b[0][0] * b[1][1] - b[0][1] * b[1][0];
    const complex inverse[2][2] = {{b[1][1] / det, -b[0][1] / det}, {-b[1][0] / det, b[0][0] / det}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 2; ++k)
            s[i][k] = a[i][0] * inverse[0][k] + a[i][1] * inverse[1][k];
    }
}

QString spiralTouchstone(const cElectricalModel& model, const QList<double>& frequencies, const QStringList& comments)
{
    QString text;
    for (const QString& line : comments)
        text += QLatin1String("! ") + line + QLatin1Char('\n');
    text += QLatin1String("# Hz S RI R 50\n");
    for (double f : frequencies) {
        std::complex<double> y[2][2];
        std::complex<double> s[2][2];
        model.twoPortAdmittance(f, y);
        scatteringFromAdmittance(y, 50, s);
        QStringList fields = {QString::number(f, 'g', 12)};
        for (const std::complex<double>& v : {s[0][0], s[1][0], s[0][1], s[1][1]})
            fields << QString::number(v.real(), 'g', 12) << QString::number(v.imag(), 'g', 12);
        text += fields.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}
