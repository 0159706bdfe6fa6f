#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class QObject;
class Trainer;
struct Evaluation;

// Opens a saved run for replay: a run without a child whose records are read from the file.
// Returns null with *error when the file cannot be opened or its header does not read. A file
// whose stream is cut short or damaged opens with the records it holds whole, and the run's end
// text says so. The run opens its training window when it holds any records.
Trainer *openSavedRun(const QString &path, QString *error, QObject *parent = nullptr);

// A JSON file the run's folder keeps beside the run file ("<run>/summary.json" for
// <run>.envrun); empty when it is missing or does not read.
QJsonObject readRunFolderFile(const QString &runPath, const QString &fileName);

// The evaluations of a run's summary, in the order it holds them.
QList<Evaluation> evaluationsOf(const QJsonObject &summary);
