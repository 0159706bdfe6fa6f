#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

// The fixed vocabulary and key tables of the script editor.
namespace completiontables {

// Python's built-in names, functions with their signatures (shown as call tips) and exception
// classes, in this order.
const QStringList &completionEntries();
// Line starts that open an indented block when the line ends in ":".
const QStringList &blockKeywords();
// The character typed after each opening bracket or quote.
const QHash<QChar, QChar> &closingPairs();
bool isOpeningBracket(QChar c);
// The script a new script document starts with.
QString defaultScript();

} // namespace completiontables
