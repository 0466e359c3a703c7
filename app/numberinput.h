#ifndef NUMBERINPUT_H
#define NUMBERINPUT_H

// The window's number inputs. Numbers are always written with a point; a
// comma typed or pasted into a number field is taken as the decimal point
// and shown as one, so "12,5" reads as 12.5 in every field, never as 125.

#include <QDoubleSpinBox>
#include <QDoubleValidator>

class QAbstractSpinBox;
class QLineEdit;

// A double validator in the C locale (no group separators) that turns
// commas into points before it judges the text.
class cNumberValidator : public QDoubleValidator
{
public:
    cNumberValidator(double bottom, double top, int decimals, QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// Gives the edit a cNumberValidator.
void installNumberValidator(QLineEdit* edit, double bottom, double top, int decimals);

// A comma key typed into the spin box enters a point.
void acceptDecimalComma(QAbstractSpinBox* spin);

// A spin box whose arrows step on the grid of its single step: from a value
// off the grid (3.30 with steps of 0.25) the first step goes to the next
// grid value in that direction (3.5 up, 3.25 down), never to 3.55.
class cGridSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit cGridSpinBox(QWidget* parent = nullptr);
    void stepBy(int steps) override;
};

#endif
