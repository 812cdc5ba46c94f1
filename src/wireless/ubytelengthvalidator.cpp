#include "ubytelengthvalidator.h"

TByteLengthValidator::TByteLengthValidator(int maxBytes, QObject *parent) : QValidator(parent), m_maxBytes(maxBytes) {}

QValidator::State TByteLengthValidator::validate(QString &input, int &) const
{
    return input.toUtf8().size() <= m_maxBytes ? Acceptable : Invalid;
}
