#pragma once

#include <QValidator>

// Accepts text whose UTF-8 form fits a record field of the given bytes, so
// what the user sees is what is stored: an edit past the limit is refused
// rather than cut later.
class TByteLengthValidator : public QValidator
{
public:
    TByteLengthValidator(int maxBytes, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    int m_maxBytes;
};
