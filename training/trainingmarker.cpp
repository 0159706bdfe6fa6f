/*
 * Parses one output line into a marker name and an optional JSON object payload, refusing any line
 * whose text after the name is not a JSON object.
 */
#include "training/trainingmarker.h"

#include <QJsonDocument>

std::optional<TrainingMarker> TrainingMarker::read(QByteArrayView line)
{
    if (!line.startsWith("<<"))
        return std::nullopt;
    const qsizetype close = line.indexOf(QByteArrayView(">>"));
    // Catches both a missing ">>" (-1) and an empty name ("<<>>" gives 2); "<<IMPORT>>" gives 8
    // and the name "IMPORT".
    if (close < 3)
        return std::nullopt;
    TrainingMarker marker;
    marker.name = line.sliced(2, close - 2).toByteArray();
    const QByteArrayView rest = line.sliced(close + 2).trimmed();
    if (rest.isEmpty())
        return marker;
    QJsonParseError error;
    const QJsonDocument payload = QJsonDocument::fromJson(rest.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !payload.isObject())
        return std::nullopt;
    marker.payload = payload.object();
    return marker;
}
