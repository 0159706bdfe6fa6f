/*
 * Names the randomised values drawn for an episode and hides itself when there is nothing to show.
 * The values are read from the episode's start record, after the offset RecordLayout gives, one
 * float per name in order.
 */
#include "training/drawnvalueslabel.h"

#include "training/recordlayout.h"

#include <QLocale>

#include <cmath>

DrawnValuesLabel::DrawnValuesLabel(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("DrawnValues"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    hide();
}

void DrawnValuesLabel::showEpisode(const RecordLayout &layout, int episode, const float *start)
{
    if (layout.randomisedNames.isEmpty() || !start) {
        hide();
        return;
    }
    const float *values = start + layout.startRandomisedOffset();
    QStringList parts;
    for (qsizetype i = 0; i < layout.randomisedNames.size(); ++i) {
        // A value the script took out of the drawn ones is recorded as NaN.
        const float value = values[i];
        parts.append(QStringLiteral("%1 %2").arg(
            layout.randomisedNames.at(i),
            std::isnan(value) ? QStringLiteral("-") : QLocale::c().toString(value, 'g', 4)));
    }
    // Episodes are counted from zero in the record and from one on screen.
    setText(QStringLiteral("Drawn for episode %1: %2")
                .arg(episode + 1)
                .arg(parts.join(QStringLiteral(", "))));
    show();
}
