#include "numberinput.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace {

// Turns a comma key into a point key for the widget it watches.
class cCommaAsPoint : public QObject
{
public:
    explicit cCommaAsPoint(QObject* parent)
        : QObject(parent)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() != QLatin1String(","))
            return false;
        QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."));
        QCoreApplication::sendEvent(watched, &point);
        return true;
    }
};

} // namespace

cNumberValidator::cNumberValidator(double bottom, double top, int decimals, QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    setLocale(c);
}

QValidator::State cNumberValidator::validate(QString& input, int& pos) const
{
    input.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleValidator::validate(input, pos);
}

void installNumberValidator(QLineEdit* edit, double bottom, double top, int decimals)
{
    edit->setValidator(new cNumberValidator(bottom, top, decimals, edit));
}

void acceptDecimalComma(QAbstractSpinBox* spin)
{
    // The point is the decimal point whatever the user's locale.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    spin->setLocale(c);
    spin->installEventFilter(new cCommaAsPoint(spin));
}

cGridSpinBox::cGridSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
}

void cGridSpinBox::stepBy(int steps)
{
    const double step = singleStep();
    const double v = value();
    if (step <= 0 || steps == 0)
        return QDoubleSpinBox::stepBy(steps);
    const double cells = v / step;
    // Within a hair of a grid value counts as on it (3.25 typed is 13 steps).
    const double nearest = std::round(cells);
    double target;
    if (std::abs(cells - nearest) < 1e-9)
        target = (nearest + steps) * step;
    else if (steps > 0)
        target = (std::ceil(cells) + steps - 1) * step;
    else
        target = (std::floor(cells) + steps + 1) * step;
    setValue(target);
}
