#include "inspector/numberformat.h"

#include <QDoubleValidator>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace inspector {

QDoubleValidator *numberValidator(int decimals, QObject *parent)
{
    auto *validator = new QDoubleValidator(-1000000000.0, 1000000000.0, decimals, parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    return validator;
}

QString formatNumber(const QString &text, int decimals, bool pointAlways)
{
    bool ok = false;
    const double value = text.toDouble(&ok); // always the C locale
    if (!ok || !std::isfinite(value))
        return text;

    // QString::number ignores the locale: "." as decimal point, no group separators.
    QString s = QString::number(value, 'f', qMax(0, decimals));
    if (s.contains(u'.')) {
        static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
        static const QRegularExpression trailingPoint(QStringLiteral("\\.$"));
        s.remove(trailingZeros);
        s.remove(trailingPoint);
    }
    // A value that rounds to nothing would otherwise read "-0.0".
    if (s == u"-0")
        s = QStringLiteral("0");
    if (pointAlways && !s.contains(u'.'))
        s += QStringLiteral(".0");
    return s;
}

} // namespace inspector
