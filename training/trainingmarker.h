#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <optional>

// A line in which a training program tells Qorv something, the same for every engine:
// "<<NAME>>" followed by a JSON object, which a bare notice may leave out ("<<IMPORT>>").
struct TrainingMarker
{
    QByteArray name;
    QJsonObject payload;

    // The marker a line holds; none for any other line, or for one whose text after the name
    // is not a JSON object.
    static std::optional<TrainingMarker> read(QByteArrayView line);
};
